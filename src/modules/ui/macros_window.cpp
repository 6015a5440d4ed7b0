/*
 * Lets the user pick one macro. Showing the dialog lists the macro files of a folder, and choosing
 * a file fills the second list with that file's macro names in sorted order. Choosing a macro then
 * builds the text that command() returns and enables OK. Both lists indent their entries with two
 * spaces, so a file entry is trimmed before it is matched against the files on disk. Each showing
 * starts over with no command and OK disabled.
 */
#include "modules/ui/macros_window.h"

#include "log/event_log.h"
#include "modules/pickers.h"
#include "state/folders.h"
#include "util/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mervo {

MacrosWindow::MacrosWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("FSUIPC Macros"));
    setObjectName("frmMacros");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Macro files found:"));
    files_ = new QListWidget;
    files_->setObjectName("lbxMacroFiles");
    // Two columns of file names.
    files_->setFlow(QListView::TopToBottom);
    // Entries run down each column and wrap into the next one. With 20-pixel rows and a 110-pixel
    // height, about five names fit in a column.
    files_->setWrapping(true);
    files_->setResizeMode(QListView::Adjust);
    files_->setGridSize(QSize(180, 20));
    files_->setMaximumHeight(110);
    v->addWidget(files_);
    v->addWidget(new QLabel("Available macros:"));
    macros_ = new QListWidget;
    macros_->setObjectName("lbxMacros");
    v->addWidget(macros_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton("OK");
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(400, 460);

    connect(files_, &QListWidget::currentRowChanged, this, &MacrosWindow::fileChosen);
    connect(macros_, &QListWidget::currentRowChanged, this, &MacrosWindow::macroChosen);
    // A double-click both chooses the macro and closes the dialog with accept.
    connect(macros_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        macroChosen(macros_->row(item));
        accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MacrosWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const auto folder = folder_.empty() ? programFolders().mainFolder : folder_;
    // Signals are blocked while filling, so fileChosen runs once, for the row 0 set below, and not
    // for each added entry.
    files_->blockSignals(true);
    files_->clear();
    for (const auto& f : macroFiles(folder)) {
        std::error_code ec;
        // A file that cannot be read is logged but still listed.
        if (!text::readFileBytes(f))
            _log("frmMacros FormShow - Error loading Macro paths cannot read " +
                     text::pathToUtf8(f),
                 logcat::Error);
        files_->addItem(QString::fromStdString("  " + macroFileEntry(f)));
    }
    files_->blockSignals(false);
    // The previous command is dropped so a reopened dialog cannot return an earlier choice.
    command_.clear();
    ok_->setEnabled(false);
    macros_->clear();
    if (files_->count() > 0)
        files_->setCurrentRow(0);
}

void MacrosWindow::fileChosen(int row) {
    macros_->blockSignals(true);
    macros_->clear();
    macros_->blockSignals(false);
    command_.clear();
    ok_->setEnabled(false);
    if (row < 0)
        return;
    const auto folder = folder_.empty() ? programFolders().mainFolder : folder_;
    const std::string entry = text::trim(files_->item(row)->text().toStdString());
    // The file is found again by its listed name, in any case of its extension.
    std::filesystem::path file;
    // If more than one file gives the same entry, the last one found is used. When none matches,
    // the path stays empty and is logged below like an unreadable file.
    for (const auto& f : macroFiles(folder))
        if (macroFileEntry(f) == entry)
            file = f;
    auto names = file.empty() ? std::nullopt : readMacroFile(file);
    if (!names) {
        _log("lbxMacroFilesClick - Error changing image cannot read " + entry + ".MCRO",
             logcat::Error);
        return;
    }
    std::sort(names->begin(), names->end());
    macros_->blockSignals(true);
    for (const auto& n : *names)
        macros_->addItem(QString::fromStdString("  " + n));
    macros_->blockSignals(false);
}

void MacrosWindow::macroChosen(int row) {
    if (row < 0 || files_->currentRow() < 0)
        return;
    // Both texts are passed as listed, leading spaces included.
    command_ = macroCommand(files_->currentItem()->text().toStdString(),
                            macros_->item(row)->text().toStdString());
    ok_->setEnabled(true);
}

} // namespace mervo

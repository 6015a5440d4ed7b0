/*
 * Implements the program's Dialogs interface with Qt. message turns the kind into a box icon, adds
 * one Qt standard button for each bit set in the buttons mask, and maps the pressed button back
 * through the same table; inputText wraps QInputDialog. Both open over the window active at the
 * time, and over the window given to setParent only when none is active.
 */
#include "app/ui/qt_dialogs.h"
#include "util/ui/dialog_placement.h"
#include "util/ui/qt_text.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace mervo {
namespace {

struct ButtonMap {
    DialogButton ours;
    QMessageBox::StandardButton qt;
};
// ButtonAll and ButtonYesToAll share YesToAll. The reverse lookup takes the first matching entry
// whose bit is in the mask, so pressing YesToAll returns ButtonAll when that bit was asked for,
// else ButtonYesToAll.
constexpr ButtonMap kButtons[] = {
    {ButtonOk, QMessageBox::Ok},
    {ButtonCancel, QMessageBox::Cancel},
    {ButtonYes, QMessageBox::Yes},
    {ButtonNo, QMessageBox::No},
    {ButtonAbort, QMessageBox::Abort},
    {ButtonRetry, QMessageBox::Retry},
    {ButtonIgnore, QMessageBox::Ignore},
    {ButtonAll, QMessageBox::YesToAll},
    {ButtonYesToAll, QMessageBox::YesToAll},
    {ButtonNoToAll, QMessageBox::NoToAll},
};

// Over the window the user works in (the editor, a dialog), else over the main window.
QWidget* owner(QWidget* fallback) {
    QWidget* active = QApplication::activeWindow();
    return active ? active : fallback;
}

// Where the window asks its boxes to go; centred over it otherwise.
void place(QWidget* box, const QWidget* over) {
    if (const auto topLeft = dialogTopLeft(over))
        box->move(*topLeft);
}

} // namespace

DialogButton QtDialogs::message(DialogKind kind, std::string_view title, std::string_view text,
                                unsigned buttons, DialogButton defaultButton) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case DialogKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case DialogKind::Error:
        icon = QMessageBox::Critical;
        break;
    case DialogKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case DialogKind::Information:
        break;
    }
    QWidget* over = owner(parent_);
    // NoButton at first, so the box shows only the buttons picked from the mask below.
    QMessageBox box(icon, qs(title), qs(text), QMessageBox::NoButton, over);
    for (const auto& b : kButtons)
        if (buttons & b.ours)
            box.addButton(b.qt);
    // A default with no table entry, such as ButtonNone, leaves the box without a default button.
    for (const auto& b : kButtons)
        if (b.ours == defaultButton)
            box.setDefaultButton(b.qt);
    place(&box, over);
    auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // A result matching no requested button, such as a close without any of them, gives
    // ButtonNone.
    for (const auto& b : kButtons)
        if (b.qt == pressed && (buttons & b.ours))
            return b.ours;
    return ButtonNone;
}

std::optional<std::string> QtDialogs::inputText(std::string_view title, std::string_view prompt,
                                                std::string_view initial) {
    bool ok = false;
    QString v = QInputDialog::getText(owner(parent_), qs(title), qs(prompt), QLineEdit::Normal,
                                      qs(initial), &ok);
    // Cancel gives nullopt; an accepted empty field gives an empty string, so callers can tell the
    // two apart.
    if (!ok)
        return std::nullopt;
    return v.toStdString();
}

} // namespace mervo

/*
 * Registers the console font files from the fonts folder with Qt for this process, and removes
 * them again using the ids kept in a file-local list. Both functions return at once when the fonts
 * folder is not a directory.
 */
#include "app/ui/fonts.h"

#include "log/event_log.h"
#include "state/folders.h"
#include "util/text.h"

#include <QFontDatabase>
#include <QList>

namespace mervo {
namespace {

QList<int> registered;
constexpr const char* kFontFiles[] = {"consola.TTF", "consolai.TTF", "consolab.TTF",
                                      "consolaz.TTF"};

} // namespace

void addFonts() {
    const auto& folder = programFolders().fontsFolder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return;
    try {
        for (const char* name : kFontFiles) {
            int id = QFontDatabase::addApplicationFont(
                QString::fromStdString(text::pathToUtf8(folder / name)));
            if (id >= 0) // a file that cannot be added is skipped
                registered << id;
        }
        _log("Fonts added", 2, 1);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("Error adding fonts ") + e.what());
    }
}

void removeFonts() {
    const auto& folder = programFolders().fontsFolder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return;
    try {
        for (int id : registered)
            QFontDatabase::removeApplicationFont(id);
        // Clearing the list lets a later addFonts start afresh without removing the same ids
        // twice.
        registered.clear();
        _log("Fonts removed", 2, 1);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("Error removing fonts ") + e.what());
    }
}

QFont monospaceFont(int pointSize) {
    QFont f;
    // Checked on each call, so fonts added by addFonts count as soon as they are registered.
    if (QFontDatabase::families().contains("Consolas"))
        f = QFont("Consolas");
    else
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    return f;
}

} // namespace mervo

/*
 * Opens the user's manual file from the program folders when the label's link is clicked. A
 * missing file and a failed open each log the path and show a warning dialog that names it, and a
 * successful open is logged at a different level.
 */
#include "app/ui/manual_link.h"

#include "log/event_log.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "util/ui/open_document.h"

#include <filesystem>
#include <string>

namespace mervo {

ManualLink::ManualLink(QWidget* parent) : QLabel("<a href=\"manual\">Manual PDF</a>", parent) {
    setObjectName("lblManual");
    setToolTip("Open the user's manual");
    // The link's href text is ignored, so any activation of the label runs open().
    connect(this, &QLabel::linkActivated, this, [this] { open(); });
}

void ManualLink::open() {
    const std::filesystem::path file = programFolders().manualFile;
    const std::string shown = text::pathToUtf8(file);
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing; such an error, a directory
    // or a missing path all count as no manual.
    if (!std::filesystem::is_regular_file(file, ec)) {
        _log("Manual PDF - manual not found: " + shown, 1, 1);
        dialogs().message(DialogKind::Warning, "MERVO",
                          "The manual was not found.\r\n\r\nIt belongs here:\r\n" + shown,
                          ButtonOk);
        return;
    }
    if (!openDocument(file)) {
        _log("Manual PDF - no program to open " + shown, 1, 1);
        dialogs().message(DialogKind::Warning, "MERVO",
                          "No program to open PDF files was found.\r\n\r\nThe manual is here:\r\n" +
                              shown,
                          ButtonOk);
        return;
    }
    _log("Manual PDF - opened " + shown, 2, 1);
}

} // namespace mervo

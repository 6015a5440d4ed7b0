/*
 * Opens a path with the program named in MERVO_OPENER, started detached with the path as its only
 * argument, or otherwise through the desktop's URL handler.
 */
#include "util/ui/open_document.h"

#include "util/ui/qt_text.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace mervo {

bool openDocument(const std::filesystem::path& path) {
    const QString opener = qEnvironmentVariable("MERVO_OPENER");
    if (!opener.isEmpty())
        return QProcess::startDetached(opener, {qpath(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qpath(path)));
}

} // namespace mervo

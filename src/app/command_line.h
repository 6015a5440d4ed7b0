// The program's command line, parsed before anything else: the tools that run without the GUI
// (for scripting and the tests), the GUI's own options and the ".lua" files to open.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mervo {

struct GuiOptions {
    QStringList params;     // handed to the running copy / opened in the editor
    QString screenshotFile; // --screenshot FILE: grab the main window, then quit
    int screenshotDelay = 4000;
    int quitAfter = 0; // --quit-after MS
};

// Parses `args` (without the program name). Runs the tool they name, prints the help or an
// error, and returns the exit code (0 help, 2 bad command line, else the tool's); nullopt when
// the GUI is to start, with `gui` filled in.
std::optional<int> handleCommandLine(const QStringList& args, GuiOptions& gui);

// The help text: every option and tool with one line each.
QString commandLineHelp();

// The Unix manual page (troff) from the same table as the help.
QString commandLineManPage(const QString& version, const QString& date);

} // namespace mervo

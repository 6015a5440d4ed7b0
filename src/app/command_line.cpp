/*
 * One static table of entries describes every tool, tool option, GUI option and the help switch,
 * and the same table drives the parser setup, the help text, the troff manual page and the checks
 * in handleCommandLine. handleCommandLine registers each entry with QCommandLineParser, prints the
 * help if asked, then validates in two passes: values, repeats and the single tool first, then
 * whether each tool option or GUI option fits that tool. A valid tool runs through its run pointer
 * with a ToolArgs view of the parser; otherwise GuiOptions is filled and nullopt tells the caller
 * to start the GUI. Every command-line error prints its message and the help and returns 2.
 */
#include "app/command_line.h"

#include "console/console_tool.h"
#include "hid/hid_assign_listing.h"
#include "hid/hid_controller.h"
#include "hid/hid_listing.h"
#include "link/sim_link.h"
#include "maintenance/maintenance_tool.h"
#include "modules/list_functions_tool.h"
#include "settings/config_files.h"
#include "state/version.h"
#include "vri/conversion.h"
#include "vri/vri_settings.h"

#include <QCommandLineParser>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {
namespace {

// What the parser found, for a tool to take its values from.
class ToolArgs {
public:
    // Holds only a reference to the parser, so it must not outlive it; handleCommandLine passes it
    // as a temporary into the tool's run call.
    explicit ToolArgs(const QCommandLineParser& p) : p_(p) {}
    // For an option that was not given this is an empty string, since no entry registers a default
    // value.
    std::string value(const char* name) const { return p_.value(name).toStdString(); }
    bool isSet(const char* name) const { return p_.isSet(name); }
    // QList::value gives an empty QString for an index past the end, so a missing positional word
    // reads as "" instead of failing.
    std::string positional(int i) const { return p_.positionalArguments().value(i).toStdString(); }
    std::vector<std::string> values(const char* name) const {
        std::vector<std::string> out;
        for (const auto& v : p_.values(name))
            out.push_back(v.toStdString());
        return out;
    }

private:
    const QCommandLineParser& p_;
};

enum class Kind {
    Help,
    Tool,       // runs without the GUI; one at a time
    ToolOption, // belongs to the tool named in `owner`
    Gui,        // an option of the GUI
};

// One entry per option: a new tool adds its line here and nothing else.
struct Entry {
    Kind kind;
    const char* name;      // long name, without the dashes
    const char* valueName; // nullptr for a switch
    const char* help;      // one line
    // Must be set on every ToolOption entry, and must equal the owning tool's name exactly,
    // because the help, the man page and the owner check compare it with that name.
    const char* owner = nullptr;
    // Only when true may a valued option appear more than once; otherwise the first pass of
    // handleCommandLine rejects the repeat.
    bool repeatable = false;
    // Called only for the one Tool entry that was given; its return value becomes the process exit
    // code.
    int (*run)(const ToolArgs&) = nullptr;
    // A second long name that the parser accepts and that the help and man page show after the
    // main name, as in "--no-colour, --no-color".
    const char* alias = nullptr;
    // An upper bound only: more words are rejected, fewer are passed on and read back as empty
    // strings.
    int positionals = 0;                   // words after the options that the tool takes
    const char* positionalNames = nullptr; // their names, for the help
};

// Rebuilds an argv-style list for runConsoleTool in a fixed order: every --hide comes before every
// --show, so "--show X --hide Y" becomes {"--console", FILE, "--hide", "Y", "--show", "X"}.
std::vector<std::string> consoleArgs(const ToolArgs& a) {
    std::vector<std::string> args = {"--console", a.value("console")};
    if (a.isSet("follow"))
        args.push_back("--follow");
    if (a.isSet("no-colour"))
        args.push_back("--no-colour");
    for (const char* filter : {"hide", "show"})
        for (const auto& v : a.values(filter)) {
            args.push_back(std::string("--") + filter);
            args.push_back(v);
        }
    return args;
}

// Built once, on the first call. Its order is the order of the help, the man page and parser
// registration, and it decides which tool is named first when two are given.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {Kind::Tool, "version", nullptr, "print the version and exit", nullptr, false,
         [](const ToolArgs&) {
             std::cout << programVersion().longText() << "\n";
             return 0;
         }},
        {Kind::Tool, "check-install", nullptr,
         "check the framework's and MERVO's files here (exit 0 complete, 1 not)", nullptr, false,
         [](const ToolArgs&) { return runCheckInstall(std::filesystem::current_path()); }},
        {Kind::Tool, "send", "TEXT",
         "hand one command to the framework (exit 0 taken, 2 no FSUIPC, 3 not taken in 5 s)",
         nullptr, false, [](const ToolArgs& a) { return runSendCommand(a.value("send")); }},
        {Kind::Tool, "console", "FILE", "print FSUIPC's log FILE as the Console shows it", nullptr,
         false,
         [](const ToolArgs& a) { return runConsoleTool(consoleArgs(a), std::cout, std::cerr); }},
        {Kind::ToolOption, "follow", nullptr, "keep following FILE, also across a new log",
         "console"},
        {Kind::ToolOption, "hide", "TEXT", "leave out the lines that contain TEXT (repeatable)",
         "console", true},
        {Kind::ToolOption, "show", "TEXT", "print only the lines that contain TEXT (repeatable)",
         "console", true},
        {Kind::ToolOption, "no-colour", nullptr, "no colours, also on a terminal", "console", false,
         nullptr, "no-color"},
        {Kind::Tool, "hid-list", nullptr, "list the HID devices MERVO sees, as the setup page does",
         nullptr, false,
         [](const ToolArgs&) {
             // The controller returned by createHidController lives only until the end of this
             // statement, which covers the whole runHidList call.
             return hid::runHidList(hid::createHidController().get(),
                                    std::filesystem::current_path(), std::cout, std::cerr);
         }},
        {Kind::Tool, "hid-assign-list", "MODULE",
         "write MODULE's joystick assignment listing (overwriting it) and print its path", nullptr,
         false,
         [](const ToolArgs& a) {
             return hid::runHidAssignList(a.value("hid-assign-list"),
                                          std::filesystem::current_path(), std::cout, std::cerr);
         }},
        {Kind::Tool, "list-functions", "MODULE",
         "write the functions listing of MODULE and print its path", nullptr, false,
         [](const ToolArgs& a) {
             // The tool takes argv-style words, so the option and its MODULE value are handed over
             // as such a list.
             return runListFunctionsTool({"--list-functions", a.value("list-functions")},
                                         std::filesystem::current_path(), std::cout, std::cerr);
         }},
        {Kind::Tool, "vri-check", nullptr,
         "print the VRInsight setup check of this FSUIPC folder (exit 0 settings agree, 1 not)",
         nullptr, false,
         [](const ToolArgs&) {
             return vri::runVriCheck(std::filesystem::current_path(), std::cout);
         }},
        {Kind::Tool, "vri-convert", "MODULE",
         "convert MODULE's MCP file from panel type FROM to type TO (1, 2 or 3)", nullptr, false,
         [](const ToolArgs& a) {
             // FROM and TO are the first two positional words; a missing one arrives as an empty
             // string for runVriConvert to deal with.
             return vri::runVriConvert(std::filesystem::current_path(), a.value("vri-convert"),
                                       a.positional(0), a.positional(1), std::cout, std::cerr);
         },
         nullptr, 2, "FROM TO"},
        {Kind::Tool, "backup", "TARGET",
         "back up this FSUIPC folder into a dated folder in TARGET and print it (exit 0 done, 1 "
         "failed, 2 done but links leading outside left out)",
         nullptr, false,
         [](const ToolArgs& a) {
             // Besides the folders, the tool gets the FSUIPC version found here and whether the
             // output goes to a terminal.
             return maintenance::runBackupTool(std::filesystem::current_path(), a.value("backup"),
                                               maintenance::fsuipcVersionHere(), std::cout,
                                               std::cerr, maintenance::outputIsTerminal());
         }},
        {Kind::Tool, "import-module", "PACKAGE",
         "import the aircraft module package (a folder or a .zip) into this FSUIPC folder", nullptr,
         false,
         [](const ToolArgs& a) {
             // --force is passed as a plain flag; it is accepted only together with
             // --import-module.
             return maintenance::runImportTool(std::filesystem::current_path(),
                                               a.value("import-module"), a.isSet("force"),
                                               std::cout, std::cerr);
         }},
        {Kind::ToolOption, "force", nullptr, "also install an older version of the module",
         "import-module"},
        {Kind::Tool, "export-module", "MODULE", "export MODULE as a package into the folder TARGET",
         nullptr, false,
         [](const ToolArgs& a) {
             // TARGET is the single positional word allowed by the positionals count of 1 below.
             return maintenance::runExportTool(std::filesystem::current_path(),
                                               a.value("export-module"), a.positional(0),
                                               a.isSet("zip"), std::cout, std::cerr);
         },
         nullptr, 1, "TARGET"},
        {Kind::ToolOption, "zip", nullptr, "write the package as a .zip file", "export-module"},
        {Kind::Gui, "screenshot", "FILE", "save a picture of the main window to FILE, then quit"},
        {Kind::Gui, "screenshot-delay", "MS", "wait MS milliseconds before the screenshot (4000)"},
        {Kind::Gui, "quit-after", "MS", "end the GUI after MS milliseconds"},
        {Kind::Help, "help", nullptr, "show this help and exit"},
    };
    return table;
}

// The parser's names for an entry: the long name, its alias, and for the help entry a leading "h",
// so both -h and --help reach it.
QStringList namesOf(const Entry& e) {
    QStringList names{QString::fromLatin1(e.name)};
    if (e.alias)
        names << QString::fromLatin1(e.alias);
    if (e.kind == Kind::Help)
        names.prepend("h");
    return names;
}

// Builds the "--name" form used in the error messages.
QString dashed(const char* name) {
    return "--" + QString::fromLatin1(name);
}

// Matches a word as typed: a one-letter name needs one dash and any other name two, so "-h" and
// "--help" find the help entry while "--h" finds nothing. Returns nullptr for ordinary values and
// positional words.
const Entry* findEntry(const QString& word) {
    for (const auto& e : entries())
        for (const auto& n : namesOf(e))
            if (word == (n.size() == 1 ? "-" : "--") + n)
                return &e;
    return nullptr;
}

// An error on the command line: the message, then how to call the program.
int commandLineError(const QString& message) {
    std::cerr << "mervo: " << message.toStdString() << "\n\n" << commandLineHelp().toStdString();
    return 2;
}

// Accepts only a whole non-negative number that fits in an int: "250" gives 250, while "-5",
// "1.5", "" and "abc" give nullopt.
std::optional<int> milliseconds(const QCommandLineParser& p, const char* name) {
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    return ok && v >= 0 ? std::optional<int>(v) : std::nullopt;
}

} // namespace

QString commandLineHelp() {
    QString out = "Usage: mervo [OPTION]... [FILE.lua]...\n"
                  "Without a tool the GUI starts and opens each FILE.lua in its editor; a MERVO\n"
                  "already running takes the files over.\n\n";
    // Builds one help line: indent, "-h, " for help, "--name", the value name, the positional
    // names and the alias, padded to 31 columns before the help text. "  --vri-convert MODULE FROM
    // TO" is 30 characters, so it gets one pad space and then the separating space; leftJustified
    // does not cut a longer column, which pushes its text further right.
    auto line = [&](const Entry& e, int indent) {
        QString left = QString(indent, ' ');
        if (e.kind == Kind::Help)
            left += "-h, ";
        left += dashed(e.name);
        if (e.valueName)
            left += " " + QString::fromLatin1(e.valueName);
        if (e.positionalNames)
            left += " " + QString::fromLatin1(e.positionalNames);
        if (e.alias)
            left += ", " + dashed(e.alias);
        out += left.leftJustified(31) + " " + QString::fromLatin1(e.help) + "\n";
    };
    out += "Tools (one at a time, without the GUI):\n";
    for (const auto& e : entries()) {
        if (e.kind != Kind::Tool)
            continue;
        line(e, 2);
        // Each tool is followed by its own options at a deeper indent; a ToolOption whose owner
        // names no tool is never printed here.
        for (const auto& o : entries())
            if (o.kind == Kind::ToolOption && std::string_view(o.owner) == e.name)
                line(o, 6);
    }
    out += "\nGUI options:\n";
    // Help is the last entry in the table, so it closes the GUI options.
    for (const auto& e : entries())
        if (e.kind == Kind::Gui || e.kind == Kind::Help)
            line(e, 2);
    return out;
}

namespace {

// Text for troff: backslashes and hyphens escaped, no line taken for a request.
QString roff(QString t) {
    // Backslashes must be escaped before hyphens: in the other order the backslash of each "\-"
    // would itself become "\e".
    t.replace('\\', "\\e").replace('-', "\\-");
    // Only the start of the text is checked because manEntry places the help text at the start of
    // its own line.
    if (t.startsWith('.') || t.startsWith('\''))
        t.prepend("\\&");
    return t;
}

// One tagged .TP paragraph: long names in bold, the value and positional names in italics,
// mirroring the left column of the help, with the help text as its body.
QString manEntry(const Entry& e) {
    QString head = "\\fB\\-\\-" + roff(QString::fromLatin1(e.name)) + "\\fR";
    if (e.kind == Kind::Help)
        head = "\\fB\\-h\\fR, " + head;
    if (e.valueName)
        head += " \\fI" + roff(QString::fromLatin1(e.valueName)) + "\\fR";
    if (e.positionalNames)
        head += " \\fI" + roff(QString::fromLatin1(e.positionalNames)) + "\\fR";
    if (e.alias)
        head += ", \\fB\\-\\-" + roff(QString::fromLatin1(e.alias)) + "\\fR";
    return ".TP\n" + head + "\n" + roff(QString::fromLatin1(e.help)) + "\n";
}

} // namespace

QString commandLineManPage(const QString& version, const QString& date) {
    QString out = ".TH MERVO 1 \"" + date + "\" \"MERVO " + roff(version) +
                  "\" \"User Commands\"\n"
                  ".SH NAME\nmervo \\- companion program of the MERVO Lua framework for "
                  "Prepar3D with FSUIPC\n"
                  ".SH SYNOPSIS\n.B mervo\n[\\fIOPTION\\fR]... [\\fIFILE.lua\\fR]...\n"
                  ".SH DESCRIPTION\n"
                  "MERVO assigns joystick buttons, VRInsight MCP and CDU controls and Saitek "
                  "panels to the actions of the MERVO Lua framework, which runs inside the "
                  "simulator through FSUIPC; it shows the framework's log live, edits its Lua "
                  "files and backs up and installs its folder tree.\n.PP\n"
                  "Start it in the simulator's FSUIPC folder (its \\fIModules\\fR folder). "
                  "Without a tool the GUI starts and opens each \\fIFILE.lua\\fR in its editor; "
                  "a MERVO already running takes the files over. The tools below run without "
                  "the GUI, one at a time, in the current folder.\n"
                  ".SH TOOLS\n";
    // Same walk as the help; each tool option is wrapped in .RS/.RE so it sits indented under its
    // tool.
    for (const auto& e : entries()) {
        if (e.kind != Kind::Tool)
            continue;
        out += manEntry(e);
        for (const auto& o : entries())
            if (o.kind == Kind::ToolOption && std::string_view(o.owner) == e.name) {
                out += ".RS\n" + manEntry(o) + ".RE\n";
            }
    }
    out += ".SH GUI OPTIONS\n";
    for (const auto& e : entries())
        if (e.kind == Kind::Gui || e.kind == Kind::Help)
            out += manEntry(e);
    out += ".SH EXIT STATUS\n"
           "0 when the tool did its work, 2 for a wrong command line (the error and the usage "
           "are printed); each tool above names its other codes.\n"
           ".SH FILES\n"
           ".TP\n\\fImervo2.log\\fR\nMERVO's event log, in the FSUIPC folder.\n"
           ".TP\n\\fImervo\\-cfg/system/mervo\\-gui.ini\\fR\nMERVO's own settings.\n"
           ".TP\n\\fImervo\\-cfg/\\fR\nthe configuration files MERVO writes for the framework.\n"
           ".TP\n\\fImervo/data/docs/manual.pdf\\fR\nthe user's manual.\n"
           ".SH ENVIRONMENT\n"
           ".TP\n\\fBMERVO_HID\\fR\n\\fBstandin\\fR uses the stand-in's virtual devices, "
           "\\fBnone\\fR no devices.\n"
           ".TP\n\\fBMERVO_FSUIPC_ENDPOINT\\fR\nthe folder where FSUIPC (or its stand-in) is "
           "found on Linux.\n"
           ".SH SEE ALSO\nThe user's manual, \\fImanual.pdf\\fR.\n";
    return out;
}

std::optional<int> handleCommandLine(const QStringList& args, GuiOptions& gui) {
    QCommandLineParser p;
    // A single-dash word such as "-version" is read as --version instead of the letters -v -e
    // -r..., and "-h" is then the one-letter name "h".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto& e : entries())
        p.addOption(e.valueName ? QCommandLineOption(namesOf(e), e.help, e.valueName)
                                : QCommandLineOption(namesOf(e), e.help));
    // The parser expects the program name first, so "mervo" is prepended. parse is used instead of
    // process, so an unknown option or a missing value comes back here and goes through
    // commandLineError, not Qt's own exit.
    if (!p.parse(QStringList{"mervo"} + args))
        return commandLineError(p.errorText());
    // Help is answered before any other check, even when a tool or a wrong combination is also
    // given.
    if (p.isSet("help")) {
        std::cout << commandLineHelp().toStdString();
        return 0;
    }

    const Entry* tool = nullptr;
    for (const auto& e : entries()) {
        if (!p.isSet(e.name))
            continue;
        const QStringList values = p.values(e.name);
        // The parser takes the next word as the value even when it is another option.
        for (const auto& v : values)
            if (findEntry(v))
                return commandLineError("Missing value after '" + dashed(e.name) + "'.");
        // Counts occurrences of an option that takes a value; each one adds one entry to values.
        if (values.size() > 1 && !e.repeatable)
            return commandLineError(dashed(e.name) + " is given more than once.");
        if (e.kind == Kind::Tool) {
            // Table order decides the message: the tool listed earlier in entries() is named
            // first.
            if (tool)
                return commandLineError("Use one tool at a time: " + dashed(tool->name) + " and " +
                                        dashed(e.name) + ".");
            tool = &e;
        }
    }
    // A second pass is needed because the owner and GUI checks need to know the tool, which is
    // only settled once the first pass has seen every entry.
    for (const auto& e : entries()) {
        if (!p.isSet(e.name))
            continue;
        // A tool option is accepted only when its owner is the tool that was given; with no tool
        // at all it is refused too.
        if (e.kind == Kind::ToolOption && (!tool || std::string_view(tool->name) != e.owner))
            return commandLineError(dashed(e.name) + " belongs to " + dashed(e.owner) + ".");
        if (e.kind == Kind::Gui && tool)
            return commandLineError(dashed(e.name) + " is an option of the GUI, not of " +
                                    dashed(tool->name) + ".");
    }

    if (tool) {
        // Too many positional words for the tool are refused before it runs.
        if (p.positionalArguments().size() > tool->positionals)
            return commandLineError("Unexpected argument '" + p.positionalArguments().first() +
                                    "' for " + dashed(tool->name) + ".");
        // A tool ends with its message and exit 1, never with an uncaught exception.
        try {
            // Only std::exception is caught; the message goes to stderr and the exit code is 1.
            return tool->run(ToolArgs(p));
        } catch (const std::exception& e) {
            std::cerr << "mervo: " << e.what() << "\n";
            return 1;
        }
    }

    // Without a tool, every positional word goes to the GUI: the ".lua" files to open or hand
    // over.
    gui.params = p.positionalArguments();
    // Empty when --screenshot was not given, which the caller takes as no screenshot.
    gui.screenshotFile = p.value("screenshot");
    // An option that was not given keeps its default from GuiOptions (4000 ms delay, 0 for
    // quit-after).
    for (auto [name, target] : {std::pair{"screenshot-delay", &gui.screenshotDelay},
                                std::pair{"quit-after", &gui.quitAfter}}) {
        if (!p.isSet(name))
            continue;
        auto ms = milliseconds(p, name);
        if (!ms)
            return commandLineError(dashed(name) + " needs a number of milliseconds, not '" +
                                    p.value(name) + "'.");
        *target = *ms;
    }
    // nullopt means no exit code: the caller goes on and starts the GUI.
    return std::nullopt;
}

} // namespace mervo

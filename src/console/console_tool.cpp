/*
 * Runs the Console for a terminal. It parses the arguments, then loads the logging settings from
 * the GUI settings file in the current folder into the shared event log and the feed's options. It
 * then passes the log file through a ConsoleFeed into a view that prints each line. Without
 * --follow the file is read once; with it the tool waits for the file and reads new lines every
 * half second, never returning. Colours come from the TSynMERVO highlighter, written as 24-bit
 * ANSI escapes.
 */
#include "console/console_tool.h"

#include "console/console_feed.h"
#include "console/syn_mervo.h"
#include "log/event_log.h"
#include "settings/ini_store.h"
#include "state/folders.h"
#include "util/clock.h"
#include "util/text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mervo {
namespace {

constexpr const char* kUsage =
    "usage: mervo --console FILE [--follow] [--hide TEXT]... [--show TEXT]... [--no-colour]\n"
    "  Prints FILE (an FSUIPC log) as the Console shows it, with the Console's settings from\n"
    "  the GUI settings file under the current folder (framework lines need \"Log Lua events\" "
    "there).\n"
    "  --follow starts near the end and keeps following\n"
    "  the file, also when FSUIPC starts a new one. --hide / --show filter lines by text.\n";

// Prints each line; on a terminal coloured as the Console colours it.
class StreamView : public ConsoleView {
public:
    StreamView(std::ostream& out, bool colour) : out_(out), colour_(colour) {}
    // The highlighter works on UTF-16, so each line is converted and split into tokens, and each
    // token is converted back. A token with a colour is wrapped in a true-colour escape followed
    // by a reset.
    void appendLine(std::string_view line) override {
        if (!colour_) {
            out_ << line << '\n';
        } else {
            std::u16string wide = text::utf8ToUtf16(line);
            std::string coloured;
            for (syn_.setLine(wide, 0); !syn_.getEol(); syn_.next()) {
                const SynAttribute* a = syn_.getTokenAttribute();
                std::string token = text::utf16ToUtf8(syn_.getToken());
                if (a && a->hasColour) {
                    coloured += "\x1b[38;2;" + std::to_string(a->colour.r) + ";" +
                                std::to_string(a->colour.g) + ";" + std::to_string(a->colour.b) +
                                "m" + token + "\x1b[0m";
                } else {
                    coloured += token;
                }
            }
            out_ << coloured << '\n';
        }
        // Flushes after each line so that followed output appears at once, even when piped.
        out_.flush();
    }
    // A terminal keeps its own history: no cap.
    size_t lineCount() const override { return 0; }
    void removeFirstLines(size_t) override {}

private:
    std::ostream& out_;
    bool colour_;
    TSynMERVO syn_;
};

bool stdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

} // namespace

int runConsoleTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::filesystem::path file;
    bool follow = false;
    // Colour starts on only when writing to the process's stdout and that is a terminal; any other
    // stream never gets escapes.
    bool colour = &out == &std::cout && stdoutIsTerminal();
    std::vector<std::string> hide, show;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--follow") {
            follow = true;
        } else if (a == "--no-colour" || a == "--no-color") {
            colour = false;
        } else if ((a == "--hide" || a == "--show") && i + 1 < args.size()) {
            (a == "--hide" ? hide : show).push_back(args[++i]);
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (file.empty() && !a.starts_with("--")) {
            file = a;
        } else {
            err << "mervo --console: unexpected argument '" << a << "'\n" << kUsage;
            return 2;
        }
    }
    if (file.empty()) {
        err << kUsage;
        return 2;
    }
    // The filter box has a single mode, so both kinds together are refused.
    if (!hide.empty() && !show.empty()) {
        err << "mervo --console: use either --hide or --show\n";
        return 2;
    }

    StreamView view(out, colour);
    ConsoleFeed feed(view);
    LogSettings& log = eventLog().settings();
    IniStore ini(Folders::build(std::filesystem::current_path()).guiSettingsFile);
    log.luaEvents = ini.readBool("Logging", "LUA", false);
    long level = ini.readInt("Logging", "MervoLogLevel", 0);
    // Levels outside 0 to 255 become 255, the never-set value.
    log.level = static_cast<uint8_t>(level < 0 || level > 255 ? 255 : level);
    feed.options().fullControlLog = ini.readBool("Logging", "FullControl", false);
    feed.options().showMode = !show.empty();
    // Show lines, when given, set the mode and fill the box; otherwise the hide lines, possibly
    // none, fill it.
    feed.options().setFilters(show.empty() ? hide : show);

    // Exit codes: 1 when the file cannot be opened, 2 for usage errors, 0 after a complete read.
    if (!follow) {
        if (!feed.openTail(file, INT64_MAX)) {
            err << "mervo --console: cannot open " << file.string() << "\n";
            return 1;
        }
        return 0;
    }
    // Like the main tick: wait for the file to exist, then follow it on the Console's beat.
    Clock& clock = systemClock();
    // Retries once a second until openTail succeeds.
    while (!feed.openTail(file))
        clock.sleepMs(1000);
    for (;;) {
        clock.sleepMs(500);
        feed.readTail(true);
    }
}

} // namespace mervo

/*
 * Registers MERVO as the Lua file handler for the current user on systems using the XDG layout.
 * associateLuaFiles writes a desktop entry into the user's applications folder and then names it
 * the default for both Lua MIME types in mimeapps.list; removeLuaAssociation deletes the entry and
 * strips those defaults again. Both report failure through an optional error string.
 */
#include "platform/file_association.h"

#ifndef _WIN32

#include "util/atomic_file.h"
#include "util/text.h"

#include <cstdlib>

namespace mervo {
namespace {

namespace fs = std::filesystem;

constexpr char kDesktopFile[] = "mervo-lua.desktop";
constexpr const char* kMimeTypes[] = {"text/x-lua", "text/x-lua-script"};

// A set, non-empty variable wins; otherwise the fallback goes under HOME, or under the working
// folder without HOME. Example: XDG_DATA_HOME unset and HOME=/home/u gives /home/u/.local/share.
fs::path xdgDir(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v)
        return v;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / fallback;
}

bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Desktop entries quote arguments with double quotes and escape \ " ` $ inside.
std::string quoteExec(const std::string& s) {
    // Example: a$b becomes "a\$b", quotes included.
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"' || c == '`' || c == '$')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Sets (or with an empty value removes) keys in [Default Applications], keeping other lines.
bool editMimeApps(const fs::path& file, const std::string& value, std::string* error) {
    // A missing or unreadable file is treated as empty.
    std::vector<std::string> lines = text::readTextLines(file).value_or(std::vector<std::string>{});
    std::vector<std::string> out;
    bool inDefaults = false, sawDefaults = false;
    // Our keys are written directly under the section header; an empty value means removal, so
    // nothing is added.
    auto addOurs = [&] {
        if (value.empty())
            return;
        for (const char* m : kMimeTypes)
            out.push_back(std::string(m) + "=" + value);
    };
    for (const auto& l : lines) {
        std::string t = text::trim(l);
        // Any header line ends the previous section; only the exact trimmed "[Default
        // Applications]" counts as ours.
        if (!t.empty() && t.front() == '[') {
            inDefaults = t == "[Default Applications]";
            out.push_back(l);
            if (inDefaults) {
                sawDefaults = true;
                addOurs();
            }
            continue;
        }
        bool ours = false;
        if (inDefaults)
            for (const char* m : kMimeTypes)
                if (text::istartsWith(t, std::string(m) + "="))
                    ours = value.empty() ? t.find(kDesktopFile) != std::string::npos : true;
        if (!ours)
            out.push_back(l);
    }
    // Without that section a new one is appended when setting; a removal just writes the other
    // lines back.
    if (!sawDefaults && !value.empty()) {
        out.push_back("[Default Applications]");
        addOurs();
    }
    std::string data;
    for (const auto& l : out)
        data += l + "\n";
    std::error_code ec;
    // A failure here is not checked; writeFileAtomic reports it.
    fs::create_directories(file.parent_path(), ec);
    return writeFileAtomic(file, data, error);
}

} // namespace

bool associateLuaFiles(const fs::path& program, std::string* error) {
    fs::path apps = xdgDir("XDG_DATA_HOME", ".local/share") / "applications";
    std::error_code ec;
    fs::create_directories(apps, ec);
    if (ec)
        return fail(error, "Cannot create " + apps.string() + ": " + ec.message());
    // %f hands the program a single file path; NoDisplay keeps the entry out of application menus.
    std::string entry =
        "[Desktop Entry]\nType=Application\nName=MERVO\nComment=Open Lua files "
        "in the MERVO editor\nExec=" +
        quoteExec(program.string()) +
        " %f\nMimeType=text/x-lua;text/x-lua-script;\nNoDisplay=true\nTerminal=false\n";
    // The entry is written first, so a failure here leaves mimeapps.list untouched.
    if (!writeFileAtomic(apps / kDesktopFile, entry, error))
        return false;
    return editMimeApps(xdgDir("XDG_CONFIG_HOME", ".config") / "mimeapps.list", kDesktopFile,
                        error);
}

bool removeLuaAssociation(std::string* error) {
    fs::path apps = xdgDir("XDG_DATA_HOME", ".local/share") / "applications";
    std::error_code ec;
    // Removing a file that does not exist sets no error, so removal succeeds when nothing was
    // installed.
    fs::remove(apps / kDesktopFile, ec);
    if (ec)
        return fail(error, "Cannot remove " + (apps / kDesktopFile).string() + ": " + ec.message());
    return editMimeApps(xdgDir("XDG_CONFIG_HOME", ".config") / "mimeapps.list", "", error);
}

} // namespace mervo

#endif

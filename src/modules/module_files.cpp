/*
 * Builds a module's file paths, creates the user library and the per-module user files from their
 * templates, and writes a module's functions listing. buildFunctionsList feeds the text of
 * actions.lua line by line through a CatalogueLineScanner and writes sections, separators and
 * function captions as a plain-text CRLF listing. writeFunctionsList reads actions.lua, stamps the
 * listing with the program version and local time, and saves it atomically, with dialogs only when
 * interactive. WriteFunctionsList applies this to the program's folders and the current module.
 */
#include "modules/module_files.h"

#include "log/event_log.h"
#include "modules/catalogue.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/version.h"
#include "util/atomic_file.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <algorithm>

namespace mervo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNoModuleWarning = "No valid aircraft selected. File cannot be generated.";

bool fileExists(const fs::path& p) {
    // Errors while checking count as missing.
    std::error_code ec;
    return fs::exists(p, ec);
}

bool copyFile(const fs::path& from, const fs::path& to) {
    auto data = text::readFileBytes(from);
    return data && writeFileAtomic(to, *data);
}

std::string stripChars(std::string_view s, std::string_view chars) {
    std::string r;
    for (char c : s)
        if (chars.find(c) == std::string_view::npos)
            r += c;
    return text::trim(r);
}

std::string timeText(const std::tm& t) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // The result is the day, the month abbreviation and a four-digit year, then hours and minutes
    // run together after "@". clamp keeps an out-of-range tm_mon from indexing past the table.
    std::snprintf(buf, sizeof buf, "%02d %s %04d @ %02d%02d", t.tm_mday,
                  months[std::clamp(t.tm_mon, 0, 11)], t.tm_year + 1900, t.tm_hour, t.tm_min);
    return buf;
}

} // namespace

ModulePaths modulePaths(const Folders& f, const std::string& module) {
    // An empty module name resolves to the fallback module's folder.
    const std::string name = module.empty() ? std::string(kFallbackModule) : module;
    ModulePaths p;
    p.folder = f.modulesFolder / text::utf8ToPath(name);
    p.actions = p.folder / "actions.lua";
    p.user = p.folder / "user.lua";
    p.ident = p.folder / "ident.lua";
    p.readme = p.folder / "readme.txt";
    p.functionsList = p.folder / text::utf8ToPath(name + "-Functions.txt");
    p.configFolder = f.aircraftConfigFolder / text::utf8ToPath(name);
    p.configUser = p.configFolder / "config-user.lua";
    return p;
}

bool CheckUserLibrary(const Folders& f) {
    const fs::path lib = f.libsFolder / "lib-user.lua";
    if (fileExists(lib))
        return true;
    const fs::path def = f.libsFolder / "defaults" / "lib-user.default";
    if (!fileExists(def)) {
        _log("[MAIN] Lib-User.default does not exist (CheckUserLibrary)", logcat::Detail);
        return false;
    }
    auto data = text::readFileBytes(def);
    // The error text is preset with the read failure, so the log line has a cause when the read
    // fails; on a failed write, writeFileAtomic receives it.
    std::string error = "cannot read " + text::pathToUtf8(def);
    if (!data || !writeFileAtomic(lib, *data, &error)) {
        _log("[MAIN] Error creating Lib-User file  " + error, logcat::Detail);
        return false;
    }
    return true;
}

UserFilesResult ensureUserFiles(const Folders& f, const std::string& module) {
    const ModulePaths p = modulePaths(f, module);
    std::error_code ec;
    const fs::path configTemplate = f.configTemplatesFolder / "config-user.lua";
    // The configuration copy is made only when a template exists. A failed copy falls back to the
    // holding text, and only a failure of that as well is Fatal.
    if (!fileExists(p.configUser) && fileExists(configTemplate)) {
        fs::create_directories(p.configFolder, ec);
        if (!copyFile(configTemplate, p.configUser)) {
            std::string error;
            if (!writeFileAtomic(p.configUser, kUserConfigHoldingFile, &error)) {
                _log("filesystemCreateCurrentAircraftUserConfig - Error Creating Current "
                     "Aircraft User Configuration file " +
                         error,
                     logcat::Trace);
                return UserFilesResult::Fatal;
            }
        }
    }
    if (!fileExists(p.user) && fileExists(f.userModuleTemplate)) {
        // The user.lua fallback write is not checked, so its failure still returns Ok.
        if (!copyFile(f.userModuleTemplate, p.user))
            writeFileAtomic(p.user, kUserFunctionsHoldingFile);
    }
    return UserFilesResult::Ok;
}

std::string buildFunctionsList(const std::string& module, std::string_view actionsText,
                               const std::string& version, const std::tm& now) {
    const std::string eq80(80, '=');
    std::string out;
    out.reserve(actionsText.size());
    out += eq80 + "\r\n" + "MERVO Functions - " + text::toUpper(module) + "\r\n" + eq80 + "\r\n" +
           "Created by MERVO " + version + " on " + timeText(now) + "\r\n" + eq80 + "\r\n";

    CatalogueLineScanner scanner;
    bool wantDescription = false; // the line after a function line is its description
    std::string pendingCaption;
    // The description column starts at character 30. A caption "Gear Up" (7 characters) gets 23
    // spaces, then "- " and the text. A caption of 30 or more characters gets no padding. Without
    // a "-- %% " line the caption stands alone.
    auto finishFunction = [&](std::string_view descLine) {
        std::string_view t = descLine;
        std::string trimmed = text::trim(t);
        out += pendingCaption;
        if (trimmed.starts_with("-- %% ")) {
            // '-', '#' and '%' are removed anywhere in the line, not only in the marker, and the
            // rest is trimmed.
            std::string desc = stripChars(trimmed, "-#%");
            out += std::string(pendingCaption.size() < 30 ? 30 - pendingCaption.size() : 0, ' ');
            out += "- " + desc;
        }
        out += "\r\n";
    };
    forEachLine(actionsText, [&](std::string_view line) {
        // The line after a function line never reaches the scanner, so a section or block comment
        // opened on it is not seen.
        if (wantDescription) {
            // Consumed whole: it takes no other part in the scan.
            wantDescription = false;
            finishFunction(line);
            return;
        }
        std::string_view t;
        switch (scanner.next(line, &t)) {
        case CatalogueLineScanner::LineKind::Section: {
            // Measured in the written (7-bit) form, so the underline fits a non-ASCII title.
            std::string title = text::toAscii(text::toUpper(sectionTitle(t)));
            out += "\r\n" + title + "\r\n" + std::string(title.size(), '=') + "\r\n\r\n";
            break;
        }
        case CatalogueLineScanner::LineKind::Separator:
            out += "\r\n" + text::toUpper(stripChars(t, "-#$")) + "\r\n\r\n";
            break;
        case CatalogueLineScanner::LineKind::Function:
            // In its written form: the description column is counted in characters.
            pendingCaption = text::toAscii(functionCaption(line));
            wantDescription = true;
            break;
        default:
            break;
        }
    });
    // A function on the last line is still written, without a description.
    if (wantDescription)
        finishFunction({});
    out += "\r\n" + std::string(75, '=') + "\r\n";
    return text::toAscii(out);
}

std::optional<fs::path> writeFunctionsList(const Folders& f, const std::string& module,
                                           bool interactive) {
    auto warn = [&] {
        if (interactive)
            dialogs().message(DialogKind::Warning, "MERVO", kNoModuleWarning, ButtonOk, ButtonOk);
    };
    if (module.empty() || module == kFallbackModule) {
        warn();
        return std::nullopt;
    }
    const ModulePaths p = modulePaths(f, module);
    auto bytes = text::readFileBytes(p.actions);
    std::error_code ec;
    // A read that returns bytes for a folder path is refused as well.
    if (!bytes || fs::is_directory(p.actions, ec)) {
        warn();
        return std::nullopt;
    }
    std::time_t t = std::time(nullptr);
    std::tm now{};
#ifdef _WIN32
    localtime_s(&now, &t);
#else
    localtime_r(&t, &now);
#endif
    const std::string listing =
        buildFunctionsList(module, text::decode8bit(*bytes), programVersion().shortText(), now);
    const std::string target = text::pathToUtf8(p.functionsList);
    // Overwrite is asked about only in interactive use; a silent call replaces the listing.
    if (fileExists(p.functionsList) && interactive) {
        auto answer = dialogs().message(DialogKind::Confirmation, "MERVO",
                                        "A Functions file already exists for this aircraft\r\n\r\n"
                                        "Do you want to overwrite this file?",
                                        ButtonYes | ButtonNo, ButtonNo);
        if (answer != ButtonYes)
            return std::nullopt;
        // The old listing stays until the new one is written: the save replaces it whole.
    }
    std::string error;
    if (!writeFileAtomic(p.functionsList, listing, &error)) {
        if (interactive)
            dialogs().message(DialogKind::Error, "MERVO",
                              "An error occurred trying to save file " + target + ".", ButtonOk,
                              ButtonOk);
        return std::nullopt;
    }
    if (interactive) {
        std::string folder = text::pathToUtf8(p.folder);
        // Trailing separators are dropped for the message, but a single-character root is kept.
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        dialogs().message(DialogKind::Information, "MERVO",
                          "Functions file created for " + module + ".\r\n\r\nFile \"" + module +
                              "-Functions.txt\" is located at " + folder,
                          ButtonOk, ButtonOk);
    }
    return p.functionsList;
}

std::optional<fs::path> WriteFunctionsList(bool interactive) {
    return writeFunctionsList(programFolders(), currentModule().moduleName, interactive);
}

} // namespace mervo

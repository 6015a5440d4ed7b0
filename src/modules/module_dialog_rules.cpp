/*
 * Applies the module dialog's rules and carries out its file operations on a module's folder and
 * its configuration folder. Every path built from a name passes through folderUnder first. That
 * check requires a valid, non-placeholder name that resolves to a direct child of the base folder.
 * createModule, renameModule and deleteModule compute both folders this way and do nothing when
 * either one is refused. runCreateCheck folds the dialog's field values into blocking flags, and
 * CreateCheck::canCreate combines those flags.
 */
#include "modules/module_dialog_rules.h"

#include "log/event_log.h"
#include "modules/ident.h"
#include "modules/module_files.h"
#include "state/current_module.h"
#include "util/atomic_file.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <algorithm>
#include <array>

namespace mervo {
namespace fs = std::filesystem;

namespace {

// The one set of characters that dropIllegalNameChars removes and isValidModuleName rejects.
constexpr std::string_view kIllegalNameChars = "\"*/:<>?\\|";

bool present(const fs::path& p) {
    std::error_code ec;
    // symlink_status counts a dangling link as present. An error while checking counts as absent.
    return fs::exists(fs::symlink_status(p, ec));
}

bool copyFile(const fs::path& from, const fs::path& to) {
    // The file is copied through memory with an atomic write. The result is false when the source
    // cannot be read or the write fails.
    auto data = text::readFileBytes(from);
    return data && writeFileAtomic(to, *data);
}

// The module's folder under `base`, only for a name that is one legal folder name.
std::optional<fs::path> folderUnder(const fs::path& base, std::string_view name) {
    if (!isValidModuleName(name) || isPlaceholderName(name))
        return std::nullopt;
    fs::path p = base / text::utf8ToPath(name);
    // A second guard after name validation: the result must sit directly in base, so no name can
    // reach another folder.
    if (p.parent_path() != base)
        return std::nullopt;
    return p;
}

} // namespace

std::string dropIllegalNameChars(std::string_view name) {
    std::string out;
    for (char c : name)
        if (kIllegalNameChars.find(c) == std::string_view::npos)
            out += c;
    return out;
}

bool isValidModuleName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 ||
            kIllegalNameChars.find(c) != std::string_view::npos)
            return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    // Device names are reserved with any extension.
    std::string stem = text::toLower(name.substr(0, name.find('.')));
    stem = text::trim(stem);
    static const std::array<std::string_view, 4> devices = {"con", "prn", "aux", "nul"};
    if (std::find(devices.begin(), devices.end(), stem) != devices.end())
        return false;
    // COM0 to COM9 and LPT0 to LPT9; "com10" has five characters and passes.
    if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
        stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

bool isPlaceholderName(std::string_view name) {
    return text::iequals(text::trim(name), "-- aircrafts --");
}

bool isAsciiPattern(std::string_view pattern) {
    return std::all_of(pattern.begin(), pattern.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 128; });
}

CreateCheck runCreateCheck(const Folders& f, const CreateCheckInput& in) {
    CreateCheck c;
    const std::string name = text::trim(in.name);
    const std::string pattern = text::trim(in.pattern);
    // In edit mode the folder already exists, so only creation checks whether the name is taken.
    c.nameBlocks = name.empty() || !isValidModuleName(name);
    if (!in.editMode && !c.nameBlocks) {
        c.folderExists = present(f.modulesFolder / text::utf8ToPath(name));
        c.nameBlocks = c.folderExists;
    }
    c.listBlocks = in.listCount == 0;
    // When the pattern matches no aircraft folder, the name and pattern fields are marked too.
    if (c.listBlocks)
        c.nameBlocks = true;
    c.patternBlocks = pattern.empty() || c.listBlocks || !isAsciiPattern(pattern);
    // Index 0 is the placeholder, so copying is blocked until a real module is chosen.
    c.existingBlocks = in.copyFromExisting && in.existingIndex <= 0;
    return c;
}

bool writeIdentFile(const fs::path& file, std::string_view pattern) {
    return writeFileAtomic(file, identFileText(pattern));
}

CreateResult createModule(const Folders& f, std::string_view nameIn, std::string_view patternIn,
                          const std::string& copyFrom) {
    const std::string name = text::trim(nameIn);
    const std::string pattern = text::trim(patternIn);
    if (isPlaceholderName(name))
        return CreateResult::Refused;
    const auto folder = folderUnder(f.modulesFolder, name);
    const auto configFolder = folderUnder(f.aircraftConfigFolder, name);
    if (!folder || !configFolder)
        return CreateResult::Refused;
    const ModulePaths p = modulePaths(f, name);
    // Only ident.lua or actions.lua mark the folder as taken; an existing folder without them is
    // reused.
    if (present(p.ident) || present(p.actions)) {
        dialogs().message(DialogKind::Warning, "MERVO",
                          "Module folder \"" + name +
                              "\" already exists and occupied by another module!",
                          ButtonOk, ButtonOk);
        return CreateResult::Occupied;
    }
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec)
        return CreateResult::Failed;
    const fs::path templateActions = f.templatesFolder / "aircraft" / "actions.lua";
    const fs::path templateReadme = f.templatesFolder / "aircraft" / "readme.txt";
    // Failed copies leave the file missing; the selection that follows makes the user files.
    if (copyFrom.empty() || copyFrom == kFallbackModule) {
        copyFile(templateActions, p.actions);
        copyFile(templateReadme, p.readme);
    } else if (const auto source = folderUnder(f.modulesFolder, copyFrom)) {
        copyFile(*source / "actions.lua", p.actions);
        copyFile(*source / "readme.txt", p.readme);
    }
    // If writing ident.lua fails, the folder and any copied files stay, and the result is Failed.
    if (!writeIdentFile(p.ident, pattern))
        return CreateResult::Failed;
    // An error creating the configuration folder, and the result of ensureUserFiles, do not change
    // the Created result.
    fs::create_directories(*configFolder, ec);
    ensureUserFiles(f, name);
    return CreateResult::Created;
}

RenameResult renameModule(const Folders& f, const std::string& from, const std::string& to) {
    RenameResult r;
    const auto oldFolder = folderUnder(f.modulesFolder, from);
    const auto newFolder = folderUnder(f.modulesFolder, to);
    const auto oldConfig = folderUnder(f.aircraftConfigFolder, from);
    const auto newConfig = folderUnder(f.aircraftConfigFolder, to);
    const std::string head = "Module \"" + from + "\" could not be renamed to \"" + to + "\": ";
    if (!oldFolder || !newFolder || !oldConfig || !newConfig) {
        r.message = head + "not a valid folder name.";
        return r;
    }
    // A folder of that name that is not this one (a case-only change is the same folder).
    auto taken = [](const fs::path& source, const fs::path& target) {
        std::error_code ec;
        return present(target) && !(present(source) && fs::equivalent(source, target, ec));
    };
    if (taken(*oldFolder, *newFolder)) {
        r.message = head + "the folder " + text::pathToUtf8(*newFolder) + " already exists.";
        return r;
    }
    std::error_code ec;
    fs::rename(*oldFolder, *newFolder, ec);
    if (ec) {
        r.message = head + ec.message() + ".";
        return r;
    }
    // A module without a configuration folder is renamed by its module folder alone.
    if (present(*oldConfig)) {
        std::error_code ec2;
        // A taken target is reported as file_exists through the same path a failed rename takes,
        // so both undo the first rename.
        if (taken(*oldConfig, *newConfig))
            ec2 = std::make_error_code(std::errc::file_exists);
        else
            fs::rename(*oldConfig, *newConfig, ec2);
        if (ec2) {
            std::error_code back;
            fs::rename(*newFolder, *oldFolder, back);
            r.message = head + "its configuration folder " + text::pathToUtf8(*oldConfig) +
                        " could not be renamed (" + ec2.message() + ").";
            // The message tells the user which name the module folder now has, depending on
            // whether the undo succeeded.
            r.message += back ? " Its module folder is now " + text::pathToUtf8(*newFolder) +
                                    " and could not be put back (" + back.message() + ")."
                              : " The module keeps its old name.";
            return r;
        }
    }
    r.renamed = true;
    return r;
}

bool deleteModule(const Folders& f, const std::string& name) {
    const auto folder = folderUnder(f.modulesFolder, name);
    const auto configFolder = folderUnder(f.aircraftConfigFolder, name);
    if (!folder || !configFolder)
        return false;
    // Only the files the module consists of: anything else the user keeps there (the joystick
    // assignments, listings) stays, and so does its folder.
    const auto removeFiles = [](const fs::path& dir, std::initializer_list<const char*> names,
                                const char* errorText) {
        std::error_code ec;
        for (const char* n : names) {
            fs::remove(dir / n, ec);
            // A file that is already missing does not set ec, so only real removal errors are
            // logged.
            if (ec)
                _log(errorText + ec.message(), logcat::Detail);
            ec.clear();
        }
        // A folder is removed only when it is empty, and a missing folder is left as it is.
        if (fs::is_directory(dir, ec) && fs::is_empty(dir, ec))
            fs::remove(dir, ec);
    };
    removeFiles(*folder, {"actions.lua", "ident.lua", "readme.txt", "user.lua"},
                "Error deleting old aircraft module ");
    removeFiles(*configFolder,
                {"config-mcp.lua", "config-mcp2.lua", "config-mcp2a.lua", "config-cdu2.lua"},
                "Error deleting old aircraft configurations ");
    return true;
}

void deleteOldVriTemplates(const Folders& f) {
    std::error_code ec;
    std::vector<fs::path> files;
    // Iteration stops at the first directory error, and a missing templates folder removes
    // nothing.
    for (fs::directory_iterator it(f.templatesFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2) &&
            text::toLower(text::pathToUtf8(it->path().extension())) == ".txt")
            files.push_back(it->path());
    }
    // Paths are collected first and removed afterwards, so the folder does not change while it is
    // being iterated. Removal errors are ignored.
    for (const auto& file : files)
        fs::remove(file, ec);
}

void ensureModuleUserFile(const Folders& f, const std::string& name) {
    const auto folder = folderUnder(f.modulesFolder, name);
    if (!folder)
        return;
    const fs::path user = *folder / "user.lua";
    // Nothing is made when the template is missing, and an existing user.lua is never replaced.
    if (!present(user) && present(f.userModuleTemplate))
        copyFile(f.userModuleTemplate, user);
}

} // namespace mervo

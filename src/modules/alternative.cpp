/*
 * Finds the companion of a function caption, its "off", "on" or "fast" form, and uses it only when
 * the selected module's functions file defines it. alternativeCandidate rewrites the caption by
 * keyword, CheckAircraftAlternative scans the file for a function with that exact caption, and
 * MakeAlternative combines both. alternativeSource picks the file from the current module
 * selection.
 */
#include "modules/alternative.h"

#include "log/event_log.h"
#include "modules/catalogue.h"
#include "modules/module_files.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/text.h"

namespace mervo {
namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the keyword, "
    // up" to " upfast", is not replaced again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

bool has(const std::string& s, std::string_view what) {
    return s.find(what) != std::string::npos;
}

void replaceForms(std::string& s, std::string_view lower, std::string_view suffixLower) {
    // " on" -> " off" in three spellings: lower, capitalised and upper case.
    std::string cap(lower), up = text::toUpper(lower);
    // Index 1 is the first letter because each keyword starts with a space; for " on" the forms
    // are " on", " On" and " ON".
    cap[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[1])));
    std::string toLower(suffixLower), toCap(suffixLower), toUp = text::toUpper(suffixLower);
    toCap[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(toCap[1])));
    replaceAll(s, lower, toLower);
    replaceAll(s, cap, toCap);
    replaceAll(s, up, toUp);
}

} // namespace

std::string alternativeCandidate(std::string_view caption) {
    std::string k(caption);
    const std::string l = text::toLower(caption);
    // Keywords are found case-insensitively in the lowered copy but replaced in three spellings
    // only, so "Landing Light On" becomes "Landing Light Off".
    if (has(l, " on") || has(l, " off")) {
        if (has(l, " on"))
            replaceForms(k, " on", " off");
        else
            replaceForms(k, " off", " on");
    } else if (has(l, " up") || has(l, " dn") || has(l, " down")) {
        // Only the first keyword of a group is rewritten; " up" wins over " dn" and " down", and
        // "Flaps Up" becomes "Flaps Upfast".
        if (has(l, " up"))
            replaceForms(k, " up", " upfast");
        else if (has(l, " dn"))
            replaceForms(k, " dn", " dnfast");
        else
            replaceForms(k, " down", " downfast");
    } else if (has(l, " plus") || has(l, " minus")) {
        if (has(l, " plus"))
            replaceForms(k, " plus", " plusfast");
        else
            replaceForms(k, " minus", " minusfast");
    } else if (has(l, " inc") || has(l, " dec")) {
        if (has(l, " inc"))
            replaceForms(k, " inc", " incfast");
        else
            replaceForms(k, " dec", " decfast");
    }
    // A caption with none of the keywords comes back unchanged.
    return k;
}

bool CheckAircraftAlternative(const std::filesystem::path& functionsFile,
                              std::string_view caption) {
    try {
        auto bytes = text::readFileBytes(functionsFile);
        // An unreadable file counts as not defining the caption.
        if (!bytes)
            return false;
        bool found = false;
        forEachLine(text::decode8bit(*bytes), [&](std::string_view line) {
            // Lines are compared by the caption functionCaption derives from them, so "function
            // Gear_Up()" matches "Gear Up".
            if (!found && text::trim(line).starts_with("function") &&
                functionCaption(line) == caption)
                found = true;
        });
        return found;
    } catch (const std::exception& e) {
        _log(std::string("[MAIN] CheckAircraftAlternative ") + e.what(), logcat::Error);
        return false;
    }
}

std::string MakeAlternative(const std::filesystem::path& functionsFile, std::string_view caption) {
    std::string candidate = alternativeCandidate(caption);
    // The companion is returned only when it is defined; otherwise the caller keeps the original
    // caption.
    return CheckAircraftAlternative(functionsFile, candidate) ? candidate : std::string(caption);
}

std::filesystem::path alternativeSource() {
    const Folders& f = programFolders();
    const ModuleSelection& sel = currentModule();
    // The fallback module takes its functions from the shared fallback library rather than from a
    // module folder.
    if (sel.fallback)
        return f.libFallbackFile;
    return modulePaths(f, sel.moduleName).actions;
}

} // namespace mervo

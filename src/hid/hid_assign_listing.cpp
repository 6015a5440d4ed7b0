/*
 * Builds a plain-text listing of one module's joystick assignments and writes it into the module's
 * folder. hidAssignmentListing walks the registry by index and prints a header for each device. It
 * then prints the device's buttons and the eight positions of each hat, and each position has up
 * to three shift layers of three cells (OnPress, OnRepeat, OnRelease). Writer gathers the text
 * line by line, taking each cell from the module's set and otherwise from the fallback set.
 * listHidAssignments reloads both sets from disk into a separate HidConfig and writes the listing.
 * runHidAssignList is the command-line route: it loads the registry first and reports to two
 * streams.
 */
#include "hid/hid_assign_listing.h"

#include "hid/device_identity.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/version.h"
#include "util/atomic_file.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>

namespace mervo::hid {
namespace fs = std::filesystem;

namespace {

// Width of one action cell. Each cell spans two lines of this width, and three cells joined by
// kJoin make 66 columns (3 × 20 + 2 × 3).
constexpr size_t kCell = 20;
const std::string kEquals(80, '=');
const std::string kDashes(80, '-');
const std::string kJoin = "   ";

// Accepts only a whole decimal after trimming. " 12 " gives 12, while "12a", "" or a value out of
// int range gives `fallback`.
int number(const std::string& s, int fallback = 0) {
    int v = fallback;
    const auto t = text::trim(s);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() ? v : fallback;
}

// Pads on the right only. A longer text comes back whole and is never cut, so a caller that needs
// an exact width cuts first.
std::string padded(std::string s, size_t width) {
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

// Uppercases the ASCII letters only and needs no locale; every other byte is kept as it is.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// One cell's two lines: a text over 20 characters breaks at its last space within them.
struct Cell {
    std::string first, second;
};

// Underscores become spaces first, so a stored action name breaks between words. Example:
// "Autopilot_Master_Toggle_Switch" (30 characters) finds its last space at or before 19 at
// position 16. The first line becomes "Autopilot Master_" padded to 20, and the second becomes "
// Toggle Switch", keeping its leading space.
Cell splitCell(std::string t) {
    std::replace(t.begin(), t.end(), '_', ' ');
    if (t.size() <= kCell)
        return {padded(t, kCell), padded("", kCell)};
    // The search starts at index 19 so that the first part (at most 19 characters) plus the added
    // underscore fits in 20. With no space, or a space only at 0, the text is cut hard at 20.
    const size_t space = t.rfind(' ', kCell - 1);
    if (space == std::string::npos || space == 0)
        return {t.substr(0, kCell), padded(t.substr(kCell), kCell)};
    return {padded(t.substr(0, space) + "_", kCell), padded(t.substr(space), kCell)};
}

// True when the chosen line (first or second) of all three cells is spaces only. block uses this
// to leave out empty layers and unneeded continuation lines.
bool blank(const std::array<Cell, 3>& cells, bool second) {
    return std::all_of(cells.begin(), cells.end(), [&](const Cell& c) {
        return (second ? c.second : c.first).find_first_not_of(' ') == std::string::npos;
    });
}

// Joins the chosen line of the three cells in column order, with kJoin between them.
std::string joined(const std::array<Cell, 3>& cells, bool second) {
    std::string out;
    for (size_t i = 0; i < 3; ++i) {
        if (i)
            out += kJoin;
        out += second ? cells[i].second : cells[i].first;
    }
    return out;
}

std::string headerCells() {
    return padded("OnPress", kCell) + kJoin + padded("OnRepeat", kCell) + kJoin +
           padded("OnRelease", kCell);
}

// Holds references to the two sets, so a Writer must not outlive them. `out` collects the whole
// listing.
struct Writer {
    const AssignmentSet& module;
    const AssignmentSet& fallback;
    std::string out;

    // Every line ends in CR LF and nowhere else: a name or an action edited by hand in a file
    // may hold a line break or another control character, which shows as a space.
    void line(std::string_view s) {
        // Bytes below 0x20 and DEL are replaced after the ASCII conversion, so the only line
        // breaks in `out` are the ones appended here.
        std::string ascii = text::toAscii(s);
        for (char& c : ascii)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        out += ascii;
        out += "\r\n";
    }

    // block passes table layer*3 + column, so tables 0–2 are the unshifted
    // OnPress/OnRepeat/OnRelease, 3–5 shift 1 and 6–8 shift 2. The module's own entry wins. Only a
    // missing one falls back, marked "* ", and that marker counts toward the 20-character cell.
    std::string cellText(int table, int index, int n) const {
        if (const std::string* v = module.find(table, index, n))
            return *v;
        if (const std::string* v = fallback.find(table, index, n))
            return "* " + *v;
        return {};
    }

    // The lines of one button or hat position in the three layers.
    void block(int index, int n, const std::string& unshifted, const std::string& shift1,
               const std::string& shift2, bool hat) {
        // Layer 0 always prints one line, showing "none" when all three first lines are blank. The
        // shift layers print only when they hold something, and every layer gets a second line
        // only if some cell wrapped.
        for (int layer = 0; layer < 3; ++layer) {
            std::array<Cell, 3> cells;
            for (int c = 0; c < 3; ++c)
                cells[size_t(c)] = splitCell(cellText(layer * 3 + c, index, n));
            const bool firstBlank = blank(cells, false);
            if (layer == 0) {
                line(unshifted + (firstBlank ? std::string("none") : joined(cells, false)));
                // For hats, a blank line follows an assigned unshifted line.
                if (hat && !firstBlank)
                    line("");
            } else if (!firstBlank) {
                line((layer == 1 ? shift1 : shift2) + joined(cells, false));
            }
            if (!blank(cells, true))
                line(std::string(15, ' ') + joined(cells, true));
        }
        // A blank line closes each button or hat position.
        line("");
    }
};

// Day, three-letter month, four-digit year, then hours and minutes with no separator between them.
std::string whenText(const std::tm& t) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d %s %04d @ %02d%02d", t.tm_mday,
                  kMonths[std::clamp(t.tm_mon, 0, 11)], t.tm_year + 1900, t.tm_hour, t.tm_min);
    return buf;
}

// A module name names one folder of the modules folder, nothing above or below it.
bool plainFolderName(const std::string& name) {
    // Rejects empty, "." and "..", and any name with a slash, backslash or colon. Joined to the
    // modules folder, the result therefore stays one level below it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

std::string folderText(const fs::path& p) {
    // Always appends the platform separator, for display in messages.
    return text::pathToUtf8(p) + char(fs::path::preferred_separator);
}

} // namespace

std::string hidAssignmentListing(const HidRegistry& registry, const AssignmentSet& module,
                                 const AssignmentSet& fallback, std::string_view moduleName,
                                 std::string_view version, const std::tm& when) {
    // Writer is built with the two sets and an empty buffer.
    Writer w{module, fallback, {}};
    w.line(kEquals);
    w.line("MERVO HID Assignments - " + upper(moduleName));
    w.line(kEquals);
    w.line("Created by MERVO " + std::string(version) + " on " + whenText(when));
    w.line(kEquals);
    // Indices run from 1 to count, and an index whose entry is null is skipped. Entry fields used:
    // [1] short name, [2] type, [4] buttons, [5] axes, [6] hats, [7] serial.
    for (int i = 1; i <= registry.count; ++i) {
        const HidRegistry::Entry* e = registry.entry(i);
        if (!e)
            continue;
        // A hand-edited registry cannot make the listing run away.
        const int b = std::clamp(number((*e)[4]), 0, kMaxButtonNumber);
        // At most 8 hats are listed, each with its 8 positions.
        const int h = std::clamp(number((*e)[6]), 0, 8);
        w.line(kEquals);
        // The header shows the raw stored counts, even where b or h was clamped. A type that is
        // not a number is treated as 1 for kindWord.
        w.line(std::to_string(i) + " = " + (*e)[1] + " " +
               " type = " + upper(kindWord(number((*e)[2], 1))) + "  " + "(Axes:" + (*e)[5] +
               " Buttons:" + (*e)[4] + " Hats:" + (*e)[6] + " Ser Num = " + (*e)[7] + ") ");
        w.line(kEquals);
        // A device with no buttons gets no BUTTONS section, and one with no hats gets no HATS
        // section.
        if (b > 0) {
            w.line("BUTTONS   (" + std::to_string(b) + ")");
            w.line(kDashes);
            w.line("But  Mode     " + headerCells());
            w.line(kDashes);
            for (int n = 1; n <= b; ++n)
                w.block(i, n, padded(std::to_string(n), 5) + "Unshft = ", "     Shft 1 = ",
                        "     Shft 2 = ", false);
        }
        if (h > 0) {
            w.line(kDashes);
            w.line("HATS      (" + std::to_string(h) + ")");
            w.line(kDashes);
            for (int k = 1; k <= h; ++k) {
                w.line(padded("Hat" + std::to_string(k), 5) + "Mode     " + headerCells());
                w.line(kDashes);
                // hatNumber turns hat k and direction d into the assignment number under which the
                // sets store that position.
                for (int d = 1; d <= 8; ++d)
                    w.block(i, hatNumber(k, d), padded(std::to_string(d), 5) + "Unshft = ",
                            "      Shft 1 = ", "      Shft 2 = ", true);
            }
        }
        w.line(kEquals);
        w.line("");
    }
    // Moves the buffer out instead of copying it.
    return std::move(w.out);
}

fs::path hidAssignListPath(const fs::path& modulesFolder, std::string_view moduleName) {
    const fs::path folder = modulesFolder / text::utf8ToPath(moduleName);
    // The file name repeats the module name, e.g. modules/Foo/Foo-HIDAssign.txt.
    return folder / text::utf8ToPath(std::string(moduleName) + "-HIDAssign.txt");
}

ListingResult listHidAssignments(const HidConfig& config, const fs::path& modulesFolder,
                                 const std::string& selectorText, bool ask, Dialogs& dialogs,
                                 fs::path* written) {
    // An empty selector result means no module is selected, so nothing is read or written.
    const std::string module = moduleNameFromSelectorText(selectorText);
    if (module.empty())
        return ListingResult::NoModule;
    if (!plainFolderName(module))
        return ListingResult::BadName;
    // What is saved: both files read afresh beside the store, which keeps any unsaved edits.
    HidConfig saved;
    saved.paths = config.paths;
    saved.registry = config.registry;
    // The registry is copied before any file is read, because readAssignments resolves each device
    // ID to its index through it, and lines with unknown IDs are dropped. The defaults are loaded
    // first. setModule then points moduleFile at the module before its file is read into
    // `current`.
    saved.hidConfigDftLoad();
    saved.setModule(module);
    saved.readAssignmentFile(saved.moduleFile, saved.current);

    const fs::path file = hidAssignListPath(modulesFolder, module);
    const std::string shown = text::pathToUtf8(file);
    std::error_code ec;
    // When existence cannot be determined, the error code makes this count as absent and no
    // question is asked. No is the default button, and any answer but Yes leaves the file alone.
    if (ask && fs::exists(file, ec) &&
        dialogs.message(DialogKind::Confirmation, "MERVO",
                        "A HID Assignments file already exists for this aircraft\r\n\r\n"
                        "Do you want to overwrite this file?",
                        ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
        return ListingResult::Kept;

    const std::time_t now = std::time(nullptr);
    std::tm when{};
#ifdef _WIN32
    // The reentrant localtime variants fill `when` without sharing a static buffer.
    localtime_s(&when, &now);
#else
    localtime_r(&now, &when);
#endif
    const std::string listing = hidAssignmentListing(saved.registry, saved.current, saved.defaults,
                                                     module, programVersion().shortText(), when);
    // Written in place of the old file in one step, so a failed write keeps the old listing.
    fs::create_directories(file.parent_path(), ec);
    // The result of create_directories is ignored: if the folder cannot be made, this write fails
    // and is reported here.
    if (!writeFileAtomic(file, listing)) {
        if (ask)
            dialogs.message(DialogKind::Error, "MERVO",
                            "An error occurred trying to save file " + shown + ".", ButtonOk);
        return ListingResult::WriteFailed;
    }
    // `written` is set only when the file was actually written.
    if (written)
        *written = file;
    if (ask)
        dialogs.message(DialogKind::Information, "MERVO",
                        "HID Assignments file created for " + module + ".\r\n\r\nFile \"" + module +
                            "-HIDAssign.txt\" is located at " + folderText(file.parent_path()),
                        ButtonOk);
    return ListingResult::Written;
}

int runHidAssignList(const std::string& moduleArg, const fs::path& mainFolder, std::ostream& out,
                     std::ostream& err) {
    const Folders f = Folders::build(mainFolder);
    const std::string module = moduleNameFromSelectorText(moduleArg);
    std::error_code ec;
    // The module must be a plain folder name and an existing folder under the modules folder; the
    // message shows the argument trimmed.
    if (!plainFolderName(module) ||
        !fs::is_directory(f.modulesFolder / text::utf8ToPath(module), ec)) {
        err << "mervo: module \"" << text::trim(moduleArg) << "\" does not exist in "
            << folderText(f.modulesFolder) << "\n";
        return 1;
    }
    HidConfig config;
    // The paths come from the folder layout built from mainFolder, so the registry and the default
    // file are read from that install.
    config.paths.systemConfigFolder = f.systemConfigFolder;
    config.paths.registryFile = f.configHidFile;
    config.paths.registryBackupFile = f.joystickBackupFile;
    config.paths.aircraftConfigFolder = f.aircraftConfigFolder;
    config.paths.defaultFile = f.defaultJoystickFile;
    // The registry must be loaded before listing, otherwise every assignment line would name an
    // unknown device.
    config.hidSysConfigLoad();
    fs::path written;
    // With ask false, no dialog is ever shown, an existing listing is overwritten, and the Dialogs
    // object is only passed through.
    if (listHidAssignments(config, f.modulesFolder, module, false, dialogs(), &written) !=
        ListingResult::Written) {
        err << "mervo: could not write "
            << text::pathToUtf8(hidAssignListPath(f.modulesFolder, module)) << "\n";
        return 1;
    }
    out << text::pathToUtf8(written) << "\n";
    return 0;
}

} // namespace mervo::hid

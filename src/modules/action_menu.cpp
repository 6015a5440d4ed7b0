/*
 * Builds the action menu as a tree of MenuEntry values from the library Lua files, the module's
 * actions file and its user file, and turns clicks on its entries into assignments.
 * aircraftMenuLoader fingerprints those files with menuSources. When the fingerprint matches the
 * cache, it copies the stored tree. Otherwise buildMenu runs its groups in a fixed order, and each
 * group logs its failure into the thread-local counter that decides whether the result is cached.
 * ActionMenuController routes a clicked entry by role to the joystick slot or panel label set on
 * it, or to a picker first.
 */
#include "modules/action_menu.h"

#include "log/event_log.h"
#include "modules/action_storage.h"
#include "modules/alternative.h"
#include "modules/catalogue.h"
#include "modules/module_files.h"
#include "state/current_module.h"
#include "util/text.h"

#include <algorithm>
#include <optional>

namespace mervo {
namespace fs = std::filesystem;

namespace {

using Role = MenuEntry::Role;
using Kind = MenuEntry::Kind;

// Makes a clickable entry; payload carries the action string for a function entry or the file path
// for an edit entry, and icon -1 shows no image.
MenuEntry item(std::string caption, Role role, int icon = -1, std::string payload = {}) {
    MenuEntry e;
    e.kind = Kind::Item;
    e.caption = std::move(caption);
    e.role = role;
    e.icon = icon;
    e.payload = std::move(payload);
    return e;
}

MenuEntry submenu(std::string caption, int icon) {
    MenuEntry e;
    e.kind = Kind::Submenu;
    e.caption = std::move(caption);
    e.icon = icon;
    return e;
}

// Converts one catalogue node, recursing into sections so their nesting is kept depth first; a
// function's caption is also its payload.
void render(const CatalogueEntry& c, std::vector<MenuEntry>& out) {
    switch (c.kind) {
    case CatalogueEntry::Kind::Function:
        out.push_back(item(c.caption, Role::Function, -1, c.caption));
        break;
    case CatalogueEntry::Kind::Separator:
        out.push_back(MenuEntry::separator());
        break;
    case CatalogueEntry::Kind::Section: {
        MenuEntry s = submenu(c.caption, -1);
        s.children.reserve(c.children.size());
        for (const auto& child : c.children)
            render(child, s.children);
        out.push_back(std::move(s));
        break;
    }
    }
}

// The separator goes in before the scanned entries even when the catalogue is empty, parting them
// from whatever the submenu already holds, such as an edit entry.
void appendCatalogue(const Catalogue& cat, MenuEntry& into) {
    into.children.push_back(MenuEntry::separator());
    for (const auto& e : cat.entries)
        render(e, into.children);
}

// Failures of the build in progress: a menu built with failures is not kept, so that the next
// entry tries again and logs them again.
thread_local int groupFailures = 0;

// Runs one group of the rebuild; a failure is logged and the build goes on.
template <typename F> void group(const char* name, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        // aircraftMenuLoader reads this count after the build, and any nonzero value keeps the
        // result out of the cache. Only std::exception and its subclasses are caught here; other
        // throws leave the build.
        ++groupFailures;
        _log(std::string("[MAIN] aircraftMenuLoader - ") + name + " " + e.what(), logcat::Error);
    }
}

// The library files of the menu, in menu order.
std::vector<fs::path> libraryFiles(const Folders& f) {
    // A listing error ends the scan quietly with the files found so far; an unreadable folder
    // gives an empty list and so no library submenus.
    std::vector<fs::path> libs;
    std::error_code ec;
    for (fs::directory_iterator it(f.libsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = text::pathToUtf8(it->path().filename());
        // Only "lib-*.lua" names in any case are taken, except lib-fsx.lua, which is never listed.
        if (text::istartsWith(name, "lib-") && text::iendsWith(name, ".lua") &&
            !text::iequals(name, "lib-fsx.lua"))
            libs.push_back(it->path());
    }
    // Sorting on lowercased names puts "lib-a.lua" before "lib-B.lua", where plain byte order
    // would put the uppercase one first.
    std::sort(libs.begin(), libs.end(), [](const fs::path& a, const fs::path& b) {
        return text::toLower(text::pathToUtf8(a.filename())) <
               text::toLower(text::pathToUtf8(b.filename()));
    });
    return libs;
}

// Everything the menu is built from, as one text; nothing when a file cannot be looked at
// (the build then reports it).
std::optional<std::string> menuSources(const Folders& f, const MenuContext& ctx,
                                       const ModulePaths& paths) {
    // The user file is made to exist first so its size and time can be read below; if that fails
    // there is no fingerprint and the build runs uncached.
    try {
        ensureUserFiles(f, ctx.moduleName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The fingerprint starts with the page letter, the developer flag and the module name: for the
    // joystick page without developer mode and module "X" it is "J-" then "X", each followed by a
    // newline. MCP and CDU both give "P", matching buildMenu, which only tells the joystick page
    // apart.
    std::string out = std::string(ctx.page == MenuPage::Joystick ? "J" : "P") +
                      (ctx.developer ? "D" : "-") + "\n" + ctx.moduleName + "\n";
    auto files = libraryFiles(f);
    files.push_back(paths.actions);
    files.push_back(paths.user);
    // Each file adds its path, byte size and last-write tick count, so editing, replacing or
    // adding a library changes the text; a missing file or unreadable attribute gives no
    // fingerprint.
    for (const auto& file : files) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return std::nullopt;
        const auto size = fs::file_size(file, ec);
        if (ec)
            return std::nullopt;
        const auto time = fs::last_write_time(file, ec);
        if (ec)
            return std::nullopt;
        out += text::pathToUtf8(file) + "\n" + std::to_string(size) + " " +
               std::to_string(time.time_since_epoch().count()) + "\n";
    }
    return out;
}

// Stops at the first CR or LF; text with neither is returned whole, since find gives npos and
// substr then takes the rest.
std::string firstLine(std::string_view text) {
    const auto p = text.find_first_of("\r\n");
    return std::string(text.substr(0, p));
}

std::runtime_error cannotOpen(const fs::path& p) {
    return std::runtime_error("Cannot open file \"" + text::pathToUtf8(p) + "\"");
}

// "Edit ..." entry, then the file's catalogue; an unreadable file keeps only the edit entry.
void fileSubmenu(MenuEntry& sub, const fs::path& file, const char* editCaption) {
    sub.children.push_back(item(editCaption, Role::EditFile, 10, text::pathToUtf8(file)));
    auto content = readSourceText(file);
    std::error_code ec;
    // A directory at the path also counts as unreadable; the throw reaches the caller's group,
    // which logs and counts it.
    if (!content || fs::is_directory(file, ec))
        throw cannotOpen(file);
    appendCatalogue(scanCatalogue(*content), sub);
}

// Counts function entries at every depth: each entry adds 1 if its role is Function, plus the
// count of its children.
int countFunctions(const std::vector<MenuEntry>& v) {
    int n = 0;
    for (const auto& e : v)
        n += (e.role == Role::Function) + countFunctions(e.children);
    return n;
}

// Searches depth first, testing each entry before its children, so a submenu whose caption matches
// wins over a same-named entry inside it. Separators never match.
const MenuEntry* findIn(const std::vector<MenuEntry>& v, const std::string& caption) {
    for (const auto& e : v) {
        if (e.kind != Kind::Separator && e.caption == caption)
            return &e;
        if (auto* f = findIn(e.children, caption))
            return f;
    }
    return nullptr;
}

} // namespace

int ActionMenu::functionCount() const {
    return countFunctions(entries);
}

const MenuEntry* ActionMenu::find(const std::string& caption) const {
    return findIn(entries, caption);
}

namespace {

// The groups run in this order, and each is isolated. One that throws keeps what it already
// pushed, and the next group still runs, so a failed module file still leaves its submenu with the
// edit entry.
void buildMenu(const Folders& f, const MenuContext& ctx, const ModulePaths& paths,
               std::vector<MenuEntry>& m) {
    const bool joystick = ctx.page == MenuPage::Joystick;
    group("initial", [&] { m.clear(); });
    group("menuitems", [&] {
        // The copy and alternative entries go only on the joystick page, where
        // setCopyEntriesEnabled later toggles them by column.
        if (!joystick)
            return;
        m.push_back(item(kCopyUnshifted, Role::CopyUnshifted, 1));
        m.push_back(item(kCopyShifted, Role::CopyShifted, 1));
        m.push_back(item(kCreateAlternative, Role::CreateAlternative, 1));
        m.push_back(MenuEntry::separator());
    });
    group("build libs", [&] {
        for (const auto& lib : libraryFiles(f)) {
            // Each library has its own inner group, so one unreadable file is logged and skipped
            // while the rest still load; its failure is counted like any other.
            group("build libs", [&] {
                auto source = readSourceText(lib);
                if (!source)
                    throw cannotOpen(lib);
                const std::string& content = *source;
                const std::string caption =
                    libraryCaption(text::pathToUtf8(lib.filename()), firstLine(content));
                MenuEntry sub = submenu(caption, 2);
                // The edit entry appears for the library whose caption is kUserLibraryCaption, or
                // for every library in developer mode.
                if (caption == kUserLibraryCaption || ctx.developer)
                    sub.children.push_back(
                        item("Edit library", Role::EditFile, 10, text::pathToUtf8(lib)));
                appendCatalogue(scanCatalogue(content), sub);
                m.push_back(std::move(sub));
            });
        }
    });
    group("build ac menu", [&] {
        m.push_back(MenuEntry::separator());
        m.push_back(submenu(ctx.moduleName + " Module functions", 1));
        fileSubmenu(m.back(), paths.actions, "Edit Aircraft Module");
    });
    group("build user menu", [&] {
        // Called again here because menuSources, which also makes the user file exist, runs only
        // when there is a cache.
        ensureUserFiles(f, ctx.moduleName);
        m.push_back(MenuEntry::separator());
        m.push_back(submenu(ctx.moduleName + " User functions", 1));
        fileSubmenu(m.back(), paths.user, "Edit User Module");
    });
    group("build shift menu", [&] {
        if (!joystick)
            return;
        m.push_back(MenuEntry::separator());
        MenuEntry shift = submenu("SHIFTED MODES", 2);
        // A separator goes in before the third command, setting "LOCAL SHIFT" and "GLOBAL SHIFT"
        // apart from the other four.
        for (size_t i = 0; i < kShiftCommands.size(); ++i) {
            if (i == 2)
                shift.children.push_back(MenuEntry::separator());
            shift.children.push_back(item(std::string(kShiftCommands[i]), Role::Shift, 10,
                                          std::string(kShiftCommands[i])));
        }
        m.push_back(std::move(shift));
    });
    group("build specific menu items", [&] {
        m.push_back(MenuEntry::separator());
        m.push_back(item(kRecordKeypress, Role::RecordKey));
        m.push_back(item(kSetFsxControl, Role::SetControl));
        m.push_back(item(kSetFsuipcMacro, Role::SetMacro));
        m.push_back(MenuEntry::separator());
        m.push_back(item(std::string(kActionDoNothing), Role::DoNothing, -1,
                         std::string(kActionDoNothing)));
        m.push_back(MenuEntry::separator());
        // The remove entry carries "empty" as its payload; menuEntryClick also maps its caption to
        // that action.
        m.push_back(item(kRemoveAssignment, Role::Remove, 0, std::string(kActionEmpty)));
    });
}

} // namespace

bool aircraftMenuLoader(const Folders& f, const MenuContext& ctx, ActionMenu& menu,
                        MenuLoaderHost* host, ActionMenuCache* cache) {
    // Returns before touching the menu, the cache or the host.
    if (!ctx.startupDone || ctx.moduleName.empty())
        return false;
    const ModulePaths paths = modulePaths(f, ctx.moduleName);
    std::optional<std::string> sources;
    // Files are read for a fingerprint only when there is a cache to compare it with.
    if (cache)
        sources = menuSources(f, ctx, paths);
    if (cache)
        cache->unchanged = false;
    // On a hit, the stored tree is copied back only when it differs from the menu, and unchanged
    // tells the caller whether anything moved.
    if (cache && sources && *sources == cache->sources) {
        // The copy also drops a title or copy-entry switch a popup left in the menu.
        cache->unchanged = menu.entries == cache->built;
        if (!cache->unchanged)
            menu.entries = cache->built;
    } else {
        // Reset before the build so the count covers only this build's groups.
        groupFailures = 0;
        buildMenu(f, ctx, paths, menu.entries);
        if (cache) {
            // A build is cached only when no group failed and a fingerprint exists. Otherwise both
            // fields are emptied, and an empty text never matches a fingerprint, which always
            // holds its header line, so the next call builds and logs again.
            cache->sources = groupFailures == 0 && sources ? *sources : std::string();
            cache->built = cache->sources.empty() ? std::vector<MenuEntry>() : menu.entries;
        }
    }
    // Runs after both a cache hit and a rebuild, so panel assignments and the module header are
    // refreshed on every successful call; without a host it does nothing.
    group("data items", [&] {
        if (!host)
            return;
        if (ctx.page == MenuPage::Mcp || ctx.page == MenuPage::Cdu)
            host->reloadPanelAssignments(ctx.page);
        std::error_code ec;
        if (fs::exists(paths.readme, ec))
            host->refreshModuleHeader();
    });
    return true;
}

// Columns above 1 enable the unshifted copy and the alternative, and the shifted copy is off in
// columns 1 to 4 and 7: column 5 enables all three, column 7 only the first two. Only top-level
// entries are looked at, which is where buildMenu puts these.
void setCopyEntriesEnabled(ActionMenu& menu, int c) {
    for (auto& e : menu.entries) {
        if (e.role == Role::CopyUnshifted || e.role == Role::CreateAlternative)
            e.enabled = c > 1;
        else if (e.role == Role::CopyShifted)
            e.enabled = !(c == 1 || c == 2 || c == 3 || c == 4 || c == 7);
    }
}

void setPanelTitle(ActionMenu& menu, const std::string& title) {
    auto& m = menu.entries;
    // A disabled first entry is taken as the previous title and removed with the separator after
    // it, so repeated calls keep a single pair at the top.
    if (!m.empty() && !m.front().enabled) {
        m.erase(m.begin());
        if (!m.empty() && m.front().kind == Kind::Separator)
            m.erase(m.begin());
    }
    MenuEntry t = item(title, Role::Title);
    // Both new entries are disabled, which is how the next call recognises them.
    t.enabled = false;
    MenuEntry sep = MenuEntry::separator();
    sep.enabled = false;
    m.insert(m.begin(), {t, sep});
}

std::string ActionMenuController::alternativeOf(const std::string& caption) {
    // The callback wins when set; otherwise alternativeSource() gives the file MakeAlternative
    // searches.
    return MakeAlternative(alternativeSource_ ? alternativeSource_() : alternativeSource(),
                           caption);
}

void ActionMenuController::entryClicked(const MenuEntry& e) {
    // EditFile opens its payload path, and the three picker entries go to specialEntryClick. Title
    // and None do nothing. Every other role, from function, copy and shift to do-nothing and
    // remove, goes to menuEntryClick with its role.
    switch (e.role) {
    case Role::EditFile:
        if (openEditor_)
            openEditor_(text::utf8ToPath(e.payload));
        return;
    case Role::RecordKey:
    case Role::SetControl:
    case Role::SetMacro:
        specialEntryClick(e.caption);
        return;
    case Role::Title:
    case Role::None:
        return;
    default:
        menuEntryClick(e.caption, e.role);
    }
}

void ActionMenuController::menuEntryClick(const std::string& caption, MenuEntry::Role role) {
    std::string k = caption;
    // Only the first "&" is removed, so "&Gear up" becomes "Gear up".
    if (auto p = k.find('&'); p != std::string::npos)
        k.erase(p, 1);
    if (k == kRemoveAssignment)
        k = kActionEmpty;
    if (page_ == MenuPage::Joystick) {
        if (!joystick_)
            return;
        try {
            const int col = joystick_->targetColumn();
            const std::string current = joystick_->slotText(col);
            // A slot showing the protected marker is left as it is.
            if (current == kActionProtected)
                return;
            // Shifted copies read the first column of the target's group of three: columns 1 to 3
            // read column 1, 4 to 6 read 4, and 7 to 9 read 7, so column 8 reads 7.
            const int shiftedSource = col >= 7 ? 7 : (col >= 4 ? 4 : 1);
            std::string value = k;
            // Either the role or the caption selects a copy, so a call by caption alone, with the
            // default Function role, still copies.
            if (role == Role::CopyUnshifted || k == kCopyUnshifted)
                value = joystick_->slotText(1);
            else if (role == Role::CopyShifted || k == kCopyShifted)
                value = joystick_->slotText(shiftedSource);
            else if (role == Role::CreateAlternative || k == kCreateAlternative)
                value = alternativeOf(joystick_->slotText(shiftedSource));
            // A copied inherited action is the fallback's: the slot takes the action itself.
            value = std::string(withoutInheritedMark(value));
            // Nothing is stored when the value equals the slot's text, but the row is repainted
            // either way.
            if (value != current) {
                joystick_->storeSlot(col, value);
                const bool fallback = isFallback_ ? isFallback_() : currentModule().fallback;
                // Emptying a slot of a module other than the fallback makes it show the fallback
                // module's action, marked as inherited.
                if (!fallback && value == kActionEmpty)
                    joystick_->inheritFromFallback(col);
            }
            joystick_->repaintRow();
        } catch (const std::exception& e) {
            _log(std::string("PopupItemClick HID - Error encounter when forming popup ") + e.what(),
                 logcat::Error);
        }
        return;
    }
    if (page_ == MenuPage::Mcp || page_ == MenuPage::Cdu)
        panelClick(k);
}

void ActionMenuController::panelClick(const std::string& k) {
    if (!panel_)
        return;
    const bool mcp = page_ == MenuPage::Mcp;
    try {
        const std::string name = panel_->labelName();
        std::optional<PanelBlock> block;
        // On the MCP page, a label whose name contains "RADIOS" is marked in block 4 mode 1, and
        // any other label in the panel's current block; the CDU page marks no block.
        if (mcp)
            block = name.find("RADIOS") != std::string::npos ? PanelBlock{4, 1}
                                                             : panel_->currentBlock();
        // The label and change flags are touched only when the text really changes.
        if (k != panel_->labelText()) {
            panel_->setLabelText(k);
            panel_->markChanged(block);
        }
        if (mcp &&
            (name.find("_plus") != std::string::npos || name.find("_minus") != std::string::npos)) {
            // A "_plus" or "_minus" label has a companion named with "fast" appended, so
            // "spd_plus" pairs with "spd_plusfast". If the companion exists and is "empty", it
            // gets the alternative of the new action, unless that alternative is itself "empty".
            const std::string fast = name + "fast";
            auto fastText = panel_->labelTextOf(fast);
            if (fastText && *fastText == kActionEmpty) {
                const std::string alt = alternativeOf(k);
                if (alt != kActionEmpty)
                    panel_->setLabelTextOf(fast, alt);
            }
        }
    } catch (const std::exception& e) {
        _log(std::string(mcp ? "PopupItemClick MCP" : "PopupItemClick CDU") +
                 " - Error encountered when forming popup " + e.what(),
             logcat::Error);
    }
}

void ActionMenuController::specialEntryClick(const std::string& caption) {
    // Without pickers nothing is asked and nothing assigned.
    if (!pickers_)
        return;
    std::string k = caption;
    if (auto p = k.find('&'); p != std::string::npos)
        k.erase(p, 1);
    if (k == kRecordKeypress) {
        try {
            // A cancelled picker (no value) or an empty key text assigns nothing; each picker's
            // exceptions are logged under their own heading.
            if (auto key = pickers_->recordKey(); key && !key->empty())
                AssignmentSpecial(keysAction(*key));
        } catch (const std::exception& e) {
            _log(std::string("UserInput - keypress ") + e.what(), logcat::Error);
        }
    } else if (k == kSetFsxControl) {
        try {
            if (auto c = pickers_->pickControl())
                AssignmentSpecial(controlAction(c->name, c->number, c->parameter));
        } catch (const std::exception& e) {
            _log(std::string("UserInput - FSX Control ") + e.what(), logcat::Error);
        }
    } else if (k == kSetFsuipcMacro) {
        try {
            if (auto m = pickers_->pickMacro())
                AssignmentSpecial(macroAction(*m));
        } catch (const std::exception& e) {
            _log(std::string("UserInput - FSUIPC Macro ") + e.what(), logcat::Error);
        }
    }
}

void ActionMenuController::AssignmentSpecial(const std::string& s) {
    try {
        // Writes the built action to the target column, or to the label with the same block choice
        // as panelClick.
        if (page_ == MenuPage::Joystick) {
            if (!joystick_)
                return;
            try {
                joystick_->storeSlot(joystick_->targetColumn(), s);
                joystick_->repaintRow();
            } catch (const std::exception& e) {
                _log(std::string("[MAIN] AssignmentSpecialHID error ") + e.what(), logcat::Error);
            }
        } else if (page_ == MenuPage::Mcp || page_ == MenuPage::Cdu) {
            if (!panel_)
                return;
            try {
                const std::string name = panel_->labelName();
                panel_->setLabelText(s);
                std::optional<PanelBlock> block;
                if (page_ == MenuPage::Mcp)
                    block = name.find("RADIOS") != std::string::npos ? PanelBlock{4, 1}
                                                                     : panel_->currentBlock();
                panel_->markChanged(block);
            } catch (const std::exception& e) {
                _log(std::string("[MAIN] AssignmentSpecialMCP error ") + e.what(), logcat::Error);
            }
        }
    } catch (const std::exception& e) {
        _log(std::string("AssignmentSpecial error ") + e.what(), logcat::Error);
    }
}

} // namespace mervo

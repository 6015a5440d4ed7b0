/*
 * Keeps the Console tracer's state: which LVars and which offset favourites are watched, and the
 * command each change sends to the framework. LVar names live in lvarList() with the parallel
 * lvarMarks_ vector. Favourites live in offsetFavourites() with favMarks_, and other offset
 * watches in otherWatches_. Every command goes through send, which counts it in version_, passes
 * it to sendConsoleCommand and yields once. After changes, the rebuild methods recompute
 * watchedLvars() and watchedOffsets() from the marks. attachToConsole installs the stop and resend
 * methods in consoleHooks().
 */
#include "console/tracer.h"

#include "console/console_hooks.h"
#include "console/console_watches.h"
#include "console/watch_lists.h"
#include "log/event_log.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <algorithm>

namespace mervo {
namespace {

// Runs the Console's yield hook when one is set; with none set, nothing happens.
void yieldOnce() {
    if (auto& y = consoleHooks().yieldOnce)
        y();
}

// v must already be sorted. Inserting "b" into {"a","c"} gives {"a","b","c"}; inserting "c"
// changes nothing.
template <class T> void sortedInsert(std::vector<T>& v, const T& x) {
    auto at = std::lower_bound(v.begin(), v.end(), x);
    if (at == v.end() || *at != x)
        v.insert(at, x);
}

// A favourites line that can be sent: a hex offset of 1 to 0xFFFF and a type code.
bool favouriteShape(const std::string& line) {
    // Needs an offset before the first colon, a type after it and a second colon. "off:UB" fails
    // because c2 is npos; an offset of 0, or one offsetValue rejects, fails earlier.
    const size_t c1 = line.find(':');
    if (c1 == std::string::npos || c1 == 0)
        return false;
    const auto off = offsetValue(line.substr(0, c1));
    if (!off || *off == 0)
        return false;
    const size_t c2 = line.find(':', c1 + 1);
    // When c2 is npos the length npos takes the rest of the line; such a line is still rejected by
    // the c2 check below.
    const std::string type = line.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
    static const char* kTypes[] = {"UB", "UW", "UD", "DD", "DB", "ST"};
    return c2 != std::string::npos && std::any_of(std::begin(kTypes), std::end(kTypes),
                                                  [&](const char* t) { return type == t; });
}

// Lines of the favourites file that are no favourite; written back unchanged so that a
// hand-edited file loses nothing.
std::vector<std::string>& keptLines() {
    // A function-local static shared by loadFavourites, which fills it, and saveFavourites, which
    // writes it back.
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

Tracer& tracer() {
    static Tracer t;
    return t;
}

void Tracer::send(const std::string& command) {
    // Every change of a list or mark goes with a command.
    ++version_;
    sendConsoleCommand(command);
    yieldOnce();
}

bool Tracer::confirm(size_t count, const char* what) const {
    // Up to 20 items go ahead without asking. Above that, the user confirms a time taken from
    // confirmSeconds. Cancel returns false, and nothing is marked or sent.
    if (count <= 20)
        return true;
    const std::string text = "Too many items selected.\r\nIt will take about " +
                             std::to_string(confirmSeconds(count)) + " seconds to " + what + ".";
    return dialogs().message(DialogKind::Confirmation, "MERVO Tracer", text,
                             ButtonOk | ButtonCancel, ButtonOk) == ButtonOk;
}

// ---- LVars -------------------------------------------------------------------------------

const std::vector<std::string>& Tracer::lvars() const {
    return lvarList();
}

bool Tracer::loadLvarList(const std::filesystem::path& file, std::string* error) {
    // List and marks are cleared before reading, so a failed read leaves both empty.
    lvarList().clear();
    lvarMarks_.clear();
    auto names = readLvarListFile(file, error);
    if (!names)
        return false;
    setLvarList(std::move(*names));
    return true;
}

void Tracer::setLvarList(std::vector<std::string> names) {
    lvarList() = std::move(names);
    // Marks restart all false and are set for each name in watchedLvars() found by binary search,
    // which needs the new list sorted.
    lvarMarks_.assign(lvarList().size(), false);
    // A watch the framework still runs stays marked in the new list.
    const auto& list = lvarList();
    for (const auto& w : watchedLvars()) {
        auto at = std::lower_bound(list.begin(), list.end(), w);
        if (at != list.end() && *at == w)
            lvarMarks_[static_cast<size_t>(at - list.begin())] = true;
    }
}

void Tracer::reloadLvarList() {
    // Everything local is dropped, watched names included, and the framework is asked for its list
    // again; lvarListLoaded_ goes back to false.
    lvarList().clear();
    lvarMarks_.clear();
    watchedLvars().clear();
    lvarListLoaded_ = false;
    send("GL:_list_");
}

void Tracer::pickLvar(size_t index) {
    if (index < lvars().size())
        send("CL:" + text::trim(lvars()[index]));
}

void Tracer::rebuildWatchedLvars() {
    // watchedLvars() follows list order and is what stops and resends use, so it is rebuilt after
    // marks change.
    auto& watched = watchedLvars();
    watched.clear();
    for (size_t i = 0; i < lvarMarks_.size() && i < lvars().size(); ++i)
        if (lvarMarks_[i])
            watched.push_back(lvars()[i]);
}

bool Tracer::startLvars(const std::vector<size_t>& selected) {
    if (!confirm(selected.size(), "add them"))
        return false;
    // Rebuilt from the marks before adding, so sortedInsert works on names in list order.
    // Out-of-range or already marked indices are skipped without a command.
    rebuildWatchedLvars();
    for (size_t i : selected) {
        if (i >= lvarMarks_.size() || lvarMarks_[i])
            continue;
        lvarMarks_[i] = true;
        sortedInsert(watchedLvars(), lvars()[i]);
        send("GL:" + lvars()[i]);
    }
    return true;
}

bool Tracer::stopLvars(const std::vector<size_t>& selected) {
    // Cancel at the confirmation leaves marks and watches unchanged.
    if (!confirm(selected.size(), "delete them"))
        return false;
    for (size_t i : selected) {
        if (i >= lvarMarks_.size() || !lvarMarks_[i])
            continue;
        lvarMarks_[i] = false;
        send("DL:" + lvars()[i]);
    }
    rebuildWatchedLvars();
    return true;
}

void Tracer::startAllLvars() {
    // One "GL:_all_" stands for a command per name; marks and watched names are set locally to
    // match.
    watchedLvars() = lvars();
    lvarMarks_.assign(lvars().size(), true);
    send("GL:_all_");
}

void Tracer::stopAllLvars() {
    lvarMarks_.assign(lvars().size(), false);
    watchedLvars().clear();
    send("GL:_clear_");
}

void Tracer::flipLvar(size_t index) {
    if (index >= lvarMarks_.size())
        return;
    // A single index stays below the confirmation threshold, so a flip sends exactly one "GL:" or
    // "DL:".
    if (lvarMarks_[index])
        stopLvars({index});
    else
        startLvars({index});
}

int Tracer::toggleLvar(size_t index, std::string first, std::string second) {
    if (index >= lvars().size())
        return toggleNext_;
    // Empty values are sent as "0".
    if (first.empty())
        first = "0";
    if (second.empty())
        second = "0";
    // toggleNext_ 0 sends the first value, 1 the second. With first "1" and second "", one call
    // sends "SL:name=1" and returns 1; the next sends "SL:name=0" and returns 0. An out-of-range
    // index sends nothing and returns the state unchanged.
    send("SL:" + lvars()[index] + "=" + (toggleNext_ == 1 ? second : first));
    toggleNext_ = 1 - toggleNext_;
    return toggleNext_;
}

std::string Tracer::watchingText() const {
    return mervo::watchingText(lvarMarks_);
}

void Tracer::restoreWatching(std::string_view saved) {
    const auto marks = watchingMarks(saved, lvars().size());
    const size_t on = static_cast<size_t>(std::count(marks.begin(), marks.end(), true));
    // An empty result from watchingMarks leaves marks and watches unchanged.
    if (marks.empty())
        return;
    // Takes the shorter route. When at least half are marked, all are watched and the unmarked
    // deleted; otherwise the list is cleared and the marked added. For 10 names with 6 marked:
    // "GL:_all_" plus 4 "DL:" instead of "GL:_clear_" plus 6 "GL:".
    if (on * 2 >= marks.size()) {
        lvarMarks_.assign(marks.size(), true);
        send("GL:_all_");
        for (size_t i = 0; i < marks.size(); ++i)
            if (!marks[i]) {
                lvarMarks_[i] = false;
                send("DL:" + lvars()[i]);
            }
    } else {
        lvarMarks_.assign(marks.size(), false);
        send("GL:_clear_");
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i]) {
                lvarMarks_[i] = true;
                send("GL:" + lvars()[i]);
            }
    }
    rebuildWatchedLvars();
}

void Tracer::stopLvarsNamed(const std::vector<std::string>& names) {
    const auto& list = lvars();
    for (const auto& n : names) {
        // "DL:" goes out for every name, even one missing from the list; the mark is cleared only
        // for names binary search finds.
        send("DL:" + n);
        auto at = std::lower_bound(list.begin(), list.end(), n);
        if (at != list.end() && *at == n)
            lvarMarks_[static_cast<size_t>(at - list.begin())] = false;
        std::erase(watchedLvars(), n);
    }
}

// ---- Offsets -----------------------------------------------------------------------------

const std::vector<std::string>& Tracer::favourites() const {
    return offsetFavourites();
}

int Tracer::loadFavourites(const std::filesystem::path& file) {
    // The path is kept even when reading fails, so a later save writes there. The result is -1 on
    // failure, else the count of lines kept that are no favourite.
    favouritesFile_ = file;
    auto lines = text::readTextLines(file);
    if (!lines)
        return -1;
    auto& favs = offsetFavourites();
    // Favourites still watched by the framework stay marked when the file is read again.
    std::vector<std::string> watched;
    for (size_t i = 0; i < favMarks_.size() && i < favs.size(); ++i)
        if (favMarks_[i])
            watched.push_back(favs[i]);
    favs.clear();
    keptLines().clear();
    int skipped = 0;
    for (auto& raw : *lines) {
        std::string line = text::trim(raw);
        if (line.empty())
            continue;
        // Other lines are kept as read, untrimmed. Favourites are stored trimmed, and repeats are
        // dropped.
        if (!favouriteShape(line)) {
            keptLines().push_back(raw);
            ++skipped;
            continue;
        }
        if (std::find(favs.begin(), favs.end(), line) == favs.end())
            favs.push_back(line);
    }
    favMarks_.assign(favs.size(), false);
    for (size_t i = 0; i < favs.size(); ++i)
        favMarks_[i] = std::find(watched.begin(), watched.end(), favs[i]) != watched.end();
    rebuildWatchedOffsets();
    return skipped;
}

bool Tracer::saveFavourites(std::string* error) {
    if (favouritesFile_.empty()) {
        if (error)
            *error = "no favourites file";
        return false;
    }
    // Favourites are written first and the kept lines after them, so any other lines end up at the
    // end of the file.
    std::vector<std::string> lines = favourites();
    lines.insert(lines.end(), keptLines().begin(), keptLines().end());
    return text::writeAsciiLines(favouritesFile_, lines, error);
}

void Tracer::rebuildWatchedOffsets() {
    std::vector<std::string> favs;
    for (size_t i = 0; i < favMarks_.size() && i < favourites().size(); ++i)
        if (favMarks_[i])
            favs.push_back(favourites()[i]);
    std::sort(favs.begin(), favs.end());
    std::vector<std::string> others = otherWatches_;
    std::sort(others.begin(), others.end());
    auto& watched = watchedOffsets();
    // Marked favourites come first, sorted, then the other watches, sorted on their own.
    watched = std::move(favs);
    watched.insert(watched.end(), others.begin(), others.end());
}

void Tracer::readOffset(const std::string& spec) {
    send("OR:" + spec);
}

void Tracer::readFavourite(size_t index) {
    if (index < favourites().size())
        send("OR:" + withoutLastField(favourites()[index]));
}

void Tracer::setOffset(const std::string& specWithoutEval, const std::string& value) {
    send(offsetSetCommand(specWithoutEval, value));
}

void Tracer::addWatch(const std::string& spec) {
    // The spec is stored in otherWatches_ once however often it is added; the command is sent
    // every time.
    send("OW:" + withoutLastField(spec));
    if (std::find(otherWatches_.begin(), otherWatches_.end(), spec) == otherWatches_.end())
        otherWatches_.push_back(spec);
    rebuildWatchedOffsets();
}

bool Tracer::addFavourite(const std::string& spec, std::string* error) {
    auto& favs = offsetFavourites();
    // A duplicate returns false with an empty error, which tells it apart from a failed save. A
    // failed save takes the new entry back out.
    if (std::find(favs.begin(), favs.end(), spec) != favs.end()) {
        if (error)
            error->clear();
        return false;
    }
    favs.push_back(spec);
    favMarks_.push_back(false);
    if (!saveFavourites(error)) {
        favs.pop_back();
        favMarks_.pop_back();
        return false;
    }
    return true;
}

bool Tracer::deleteFavourites(const std::vector<size_t>& selected, std::string* error) {
    auto& favs = offsetFavourites();
    const auto before = favs;
    const auto marksBefore = favMarks_;
    std::vector<size_t> order = selected;
    // Indices are sorted highest first and repeats removed, so erasing one never shifts those
    // still to erase: {1,3} erases 3, then 1.
    std::sort(order.rbegin(), order.rend());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (size_t i : order) {
        if (i >= favs.size())
            continue;
        // A watched favourite is stopped before it leaves the list.
        if (favMarks_[i])
            send("OD:" + withoutLastField(favs[i]));
        favs.erase(favs.begin() + static_cast<std::ptrdiff_t>(i));
        favMarks_.erase(favMarks_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    rebuildWatchedOffsets();
    if (!saveFavourites(error)) {
        // The file still holds them: so does the list (their watches are stopped all the same).
        favs = before;
        favMarks_ = marksBefore;
        // The indices in order point into the restored list again, so they clear the right marks.
        for (size_t i : order)
            if (i < favMarks_.size())
                favMarks_[i] = false;
        rebuildWatchedOffsets();
        return false;
    }
    return true;
}

bool Tracer::startFavourites(const std::vector<size_t>& selected) {
    if (!confirm(selected.size(), "add them"))
        return false;
    // Out-of-range and already marked indices are skipped without a command.
    for (size_t i : selected) {
        if (i >= favMarks_.size() || favMarks_[i])
            continue;
        favMarks_[i] = true;
        send("OW:" + withoutLastField(favourites()[i]));
    }
    rebuildWatchedOffsets();
    return true;
}

bool Tracer::stopFavourites(const std::vector<size_t>& selected) {
    if (!confirm(selected.size(), "remove them"))
        return false;
    for (size_t i : selected) {
        if (i >= favMarks_.size() || !favMarks_[i])
            continue;
        favMarks_[i] = false;
        send("OD:" + withoutLastField(favourites()[i]));
    }
    rebuildWatchedOffsets();
    return true;
}

void Tracer::flipFavourite(size_t index) {
    if (index >= favMarks_.size())
        return;
    if (favMarks_[index])
        stopFavourites({index});
    else
        startFavourites({index});
}

void Tracer::stopAllOffsets() {
    // One "OD:_all_" stops every watch, but otherWatches_ is kept, so those entries stay in
    // watchedOffsets().
    favMarks_.assign(favourites().size(), false);
    send("OD:_all_");
    rebuildWatchedOffsets();
}

void Tracer::stopOffsetsListed(const std::vector<std::string>& entries) {
    for (const auto& e : entries) {
        auto& favs = offsetFavourites();
        auto f = std::find(favs.begin(), favs.end(), e);
        // A marked favourite is stopped through its mark. Otherwise the entry is looked up in
        // otherWatches_, and an entry in neither sends nothing.
        if (f != favs.end() && favMarks_[static_cast<size_t>(f - favs.begin())]) {
            send("OD:" + withoutLastField(e));
            favMarks_[static_cast<size_t>(f - favs.begin())] = false;
            continue;
        }
        auto o = std::find(otherWatches_.begin(), otherWatches_.end(), e);
        if (o != otherWatches_.end()) {
            send("OD:" + withoutLastField(e));
            otherWatches_.erase(o);
        }
    }
    rebuildWatchedOffsets();
}

// ---- Framework restarts -------------------------------------------------------------------

void Tracer::stopAllWatches() {
    stopAllLvars();
    stopAllOffsets();
}

void Tracer::resendWatches() {
    // Works on a copy and changes no mark or list. Marked LVars and marked favourites are sent
    // again, but otherWatches_ entries are not.
    const auto lvarsNow = watchedLvars();
    _log("Restarting LVar Watch List...", 3, 0);
    for (const auto& n : lvarsNow)
        send("GL:" + n);
    _log("LVar Watch List loaded (" + std::to_string(lvarsNow.size()) + " items) ...", 3, 0);
    std::vector<std::string> favs;
    for (size_t i = 0; i < favMarks_.size() && i < favourites().size(); ++i)
        if (favMarks_[i])
            favs.push_back(favourites()[i]);
    _log("Restarting Offsets Watch List...", 3, 0);
    for (const auto& e : favs)
        send("OW:" + withoutLastField(e));
    _log("Offsets Watch List loaded (" + std::to_string(favs.size()) + " items) ...", 3, 0);
}

void Tracer::attachToConsole() {
    ConsoleHooks& h = consoleHooks();
    // The lambdas capture this, so the hooks work only while this Tracer exists; the one from
    // tracer() lasts until the program ends.
    h.stopAllWatches = [this] { stopAllWatches(); };
    h.resendWatches = [this] { resendWatches(); };
    h.stopLvars = [this](const std::vector<std::string>& names) { stopLvarsNamed(names); };
    h.stopAllLvars = [this] { stopAllLvars(); };
    h.stopOffsets = [this](const std::vector<std::string>& e) { stopOffsetsListed(e); };
    h.stopAllOffsets = [this] { stopAllOffsets(); };
}

} // namespace mervo

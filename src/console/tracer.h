// The tracer's lists and what its buttons do to them: the LVar list with its watch marks, the
// offset favourites and watches, the commands each action sends to the framework. The page
// only translates clicks into these calls; the Console's watch panel reaches the same lists
// through the Console hooks, which `attachToConsole` points here.
#pragma once

#include "console/tracer_rules.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace mervo {

class Tracer {
public:
    // ---- LVars (the list itself is the global lvarList(), the watched ones watchedLvars())
    // Clears, loads the file, sorts and resets every mark. False (lists left empty) on failure.
    bool loadLvarList(const std::filesystem::path& file, std::string* error = nullptr);
    // Sets the loaded list directly (benchmarks, tests).
    void setLvarList(std::vector<std::string> names);
    const std::vector<std::string>& lvars() const;
    const std::vector<bool>& lvarMarks() const { return lvarMarks_; }
    bool lvarListLoaded() const { return lvarListLoaded_; }
    void setLvarListLoaded(bool on) { lvarListLoaded_ = on; }
    // "Reload LVars list": everything cleared, "GL:_list_" sent.
    void reloadLvarList();
    // Exactly one LVar picked: "CL:" + name.
    void pickLvar(size_t index);
    // "Start" / "Stop" on the selected entries (indices into lvars()); false when the user
    // cancelled the confirmation.
    bool startLvars(const std::vector<size_t>& selected);
    bool stopLvars(const std::vector<size_t>& selected);
    void startAllLvars();
    void stopAllLvars();
    // Right or middle click: stop it when watched, else start it.
    void flipLvar(size_t index);
    // The toggle: sends the second value first, then the first, alternately. Returns the
    // index (0 or 1) of the value that goes next time. Empty values are sent as "0".
    int toggleLvar(size_t index, std::string first, std::string second);
    int nextToggle() const { return toggleNext_; }
    std::string watchingText() const;
    // "Restore watching list" from a saved text (see watchingMarks for other lengths).
    void restoreWatching(std::string_view text);
    // The Console's side: stop the LVars named (when watched or listed).
    void stopLvarsNamed(const std::vector<std::string>& names);

    // ---- Offsets (the favourites are the global offsetFavourites())
    // Loads the favourites file: blank lines and lines that are no offset spec are skipped.
    // Returns the number of lines skipped, or -1 when it could not be read.
    int loadFavourites(const std::filesystem::path& file);
    // Saves them in 7-bit ASCII through the atomic writer; the old file stays on failure.
    bool saveFavourites(std::string* error = nullptr);
    void setFavouritesFile(std::filesystem::path file) { favouritesFile_ = std::move(file); }
    const std::vector<std::string>& favourites() const;
    const std::vector<bool>& favouriteMarks() const { return favMarks_; }
    const std::vector<std::string>& otherWatches() const { return otherWatches_; }

    void readOffset(const std::string& spec); // "OR:" + spec
    void readFavourite(size_t index);         // "OR:" + the favourite without its last field
    void setOffset(const std::string& specWithoutEval, const std::string& value);
    void addWatch(const std::string& specWithEval); // "OW:" + spec without its last field
    // "Add": false when it was there already or could not be saved (`error` says which).
    bool addFavourite(const std::string& spec, std::string* error = nullptr);
    bool deleteFavourites(const std::vector<size_t>& selected, std::string* error = nullptr);
    bool startFavourites(const std::vector<size_t>& selected);
    bool stopFavourites(const std::vector<size_t>& selected);
    void flipFavourite(size_t index);
    void stopAllOffsets(); // favourites' watches; the other watches stay listed
    // The Console's "Stop selected": entries as the Console lists them.
    void stopOffsetsListed(const std::vector<std::string>& entries);

    // ---- Framework restarts
    void stopAllWatches();
    void resendWatches();

    // Counts the changes to the lists and marks, so that a page can tell when to repaint.
    int version() const { return version_; }

    // Points the Console's watch hooks at this tracer.
    void attachToConsole();

private:
    bool confirm(size_t count, const char* what) const;
    void rebuildWatchedLvars();
    void rebuildWatchedOffsets();
    void send(const std::string& command);

    std::vector<bool> lvarMarks_;
    bool lvarListLoaded_ = false;
    int toggleNext_ = 1;

    std::filesystem::path favouritesFile_;
    std::vector<bool> favMarks_;
    std::vector<std::string> otherWatches_;
    int version_ = 0;
};

// The one tracer of the program.
Tracer& tracer();

} // namespace mervo

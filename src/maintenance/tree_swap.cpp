/*
 * Replaces the contents of a working folder with a source tree, for a restore or an install, in
 * journaled phases so that an interruption can be rolled back or finished at the next start.
 * runSwap copies the source into a staging folder beside the working folder and can check that
 * copy against the backup's manifest. finish then moves the listed folders' contents aside, moves
 * the staged tree in, and removes staging, aside and journal. Before each phase change the journal
 * is rewritten with kind, phase, source, program path and folders to clear. recoverInterruptedWork
 * reads it: before a complete stage it moves the aside content back, otherwise it reruns finish.
 */
#include "maintenance/tree_swap.h"

#include "log/event_log.h"
#include "maintenance/backup_manifest.h"
#include "maintenance/framework_names.h"
#include "maintenance/tree_copy.h"
#include "util/atomic_file.h"
#include "util/files.h"
#include "util/text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace mervo::maintenance {
namespace {

// Called with each phase name just after that phase is journaled, so a caller can observe or
// interrupt the swap between phases.
std::function<void(std::string_view)> g_stepHook;
// When true, every move takes the copy path even where a rename would work.
std::atomic<bool> g_crossDevice{false};

// First line of every journal; parseJournal rejects any text that does not start with it.
constexpr std::string_view kJournalHeader = "MERVO work journal 1";

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

bool sameName(const fs::path& p, const char* name) {
    return text::toLower(u8(p.filename())) == name;
}

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Example: working "/data/mervo/" normalises to a path with an empty filename, so w becomes
// "/data/mervo", and the result for ".mervo-staging" is "/data/mervo.mervo-staging". Being a
// sibling, it is never among the entries moved out of the working folder.
fs::path besideWorking(const fs::path& working, const char* ending) {
    fs::path w = fs::absolute(working).lexically_normal();
    if (!w.has_filename())
        w = w.parent_path();
    return w.parent_path() / text::utf8ToPath(u8(w.filename()) + ending);
}

void step(std::string_view name) {
    if (g_stepHook)
        g_stepHook(name);
}

void writeJournal(const fs::path& working, const Journal& j) {
    std::string error;
    // The journal is written atomically, so a crash leaves either the previous journal or the new
    // one. A failure throws to the caller's catch.
    if (!writeFileAtomic(journalFile(working), journalText(j), &error))
        throw std::runtime_error("cannot write the journal: " + error);
}

std::optional<Journal> readJournal(const fs::path& working) {
    // No bytes and unparseable text both give nullopt, which recovery reports without changing
    // anything.
    const auto bytes = readBoundedFile(journalFile(working));
    if (!bytes)
        return std::nullopt;
    return parseJournal(*bytes);
}

// A rename; across devices a copy beside the target that is swapped in, and only then is
// the original removed.
void moveEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (g_crossDevice)
        ec = std::make_error_code(std::errc::cross_device_link);
    else
        fs::rename(from, to, ec);
    if (!ec)
        return;
    // Any error other than a cross-device link ends the move.
    if (ec != std::errc::cross_device_link)
        throw fs::filesystem_error("cannot move", from, to, ec);
    fs::path part = to;
    part += ".mervo-part";
    // A part left by an earlier attempt is removed so the copy starts clean.
    removeQuietly(part);
    std::error_code typeEc;
    if (fs::is_directory(fs::symlink_status(from, typeEc))) {
        CopyReport report;
        // A copy that went on past skipped entries is refused too, since the source is deleted
        // afterwards.
        if (!copyTreeChecked(from, part, nullptr, report) || report.failures) {
            removeQuietly(part);
            throw fs::filesystem_error("cannot copy", from, part,
                                       std::make_error_code(std::errc::io_error));
        }
    } else if (std::error_code copyEc; !copyFileChecked(from, part, nullptr, &copyEc)) {
        throw fs::filesystem_error("cannot copy", from, part, copyEc);
    }
    // These calls throw, so a failed rename or removal ends the swap. The source goes only after
    // the copy has taken its place.
    fs::rename(part, to);
    fs::remove_all(from);
}

// Moves the entries of `folder` into `aside`, keeping what RemoveDirAll keeps (folders named
// "fonts", mervo.exe, mervo2.log) and backups kept inside the tree.
void moveAside(const fs::path& folder, const fs::path& aside, std::vector<fs::path>& kept) {
    // Entries are collected first so the folder is not changed under its own iterator.
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(folder))
        entries.push_back(e.path());
    for (const auto& p : entries) {
        std::error_code ec;
        const auto status = fs::symlink_status(p, ec);
        // symlink_status keeps a link to a folder from being descended; the link is moved as a
        // single entry.
        if (fs::is_directory(status)) {
            if (sameName(p, "fonts"))
                continue;
            // A complete installation inside the tree is listed in `kept` and stays where it is.
            if (isCompleteInstallation(p)) {
                kept.push_back(p);
                continue;
            }
            moveAside(p, aside / p.filename(), kept);
            // The folder itself stays when something kept remains in it.
            if (fs::is_empty(p, ec))
                fs::remove(p, ec);
            continue;
        }
        if (sameName(p, "mervo.exe") || sameName(p, "mervo2.log"))
            continue;
        // The aside folder, mirroring the subfolder's path, is created only when a file actually
        // goes into it.
        fs::create_directories(aside);
        moveEntry(p, aside / p.filename());
    }
}

// Moves everything of `staged` into `target`, merging folders ("MERVO" of a distribution goes
// into the existing "mervo", as on Windows); a file already there is replaced. Names in `skip`
// (top level, lower case) stay behind.
// `job` (when given) counts the files moved.
void moveIn(const fs::path& staged, const fs::path& target, MaintenanceJob* job,
            const std::vector<std::string>& skip = {}) {
    fs::create_directories(target);
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(staged))
        entries.push_back(e.path());
    for (const auto& p : entries) {
        std::error_code ec;
        const bool folder = fs::is_directory(fs::symlink_status(p, ec));
        // Skipped files still count as moved, so progress reaches the total counted over staging.
        if (std::find(skip.begin(), skip.end(), text::toLower(u8(p.filename()))) != skip.end()) {
            if (job && !folder)
                ++job->files;
            continue;
        }
        // The target name is matched ignoring case, which lets a distribution's "MERVO" merge into
        // an existing "mervo".
        const fs::path to = fileIgnoringCase(target, p.filename());
        if (folder && fs::is_directory(fs::symlink_status(to, ec))) {
            // The skip list applies only at the top level: the recursive call passes none.
            moveIn(p, to, job);
            if (fs::is_empty(p, ec))
                fs::remove(p, ec);
            continue;
        }
        // A folder goes in one rename: its files count as moved together.
        const uint64_t files = !job ? 0 : folder ? countTree(p).files : 1;
        moveEntry(p, to);
        if (job)
            job->files += files;
    }
}

const char* what(const Journal& j) {
    return j.kind == "restore" ? "Restore MERVO" : "Install MERVO";
}

// The steps after the staged copy is complete; each is written to the journal once done, and
// each can run again after an interruption.
void finish(const fs::path& working, Journal& j, Outcome& out, MaintenanceJob* job = nullptr) {
    const fs::path staging = stagingFolder(working);
    const fs::path aside = asideFolder(working);
    // Each block runs only from its own phase and then advances it, so a rerun after an
    // interruption resumes at the first unfinished block. A journal already at "moved" only cleans
    // up.
    if (j.phase == "staged") {
        for (const auto& folder : j.clear) {
            std::error_code ec;
            if (!fs::is_directory(folder, ec))
                continue;
            const fs::path rel = folder.lexically_relative(working);
            // Each cleared folder goes into aside under its path relative to working, and the
            // working folder itself maps to the aside root.
            moveAside(folder, rel.empty() || rel == "." ? aside : aside / rel, out.kept);
        }
        if (!j.clear.empty())
            _log(std::string(what(j)) + " - successfully deleted MERVO folders ...", logcat::Trace);
        j.phase = "cleared";
        // Journaled before the next block, so after a crash past this line nothing is moved aside
        // a second time.
        writeJournal(working, j);
        step("cleared");
    }
    if (j.phase == "cleared") {
        const fs::path stagedProgram = fileIgnoringCase(staging, "mervo.exe");
        std::error_code ec;
        if (job) {
            // Merging into existing folders moves file by file, which takes a while on a large
            // tree: the progress shows this stage on its own.
            job->totalFiles = countTree(staging).files;
            job->totalBytes = 0;
            job->bytes = 0;
            job->files = 0;
            job->stage = MaintenanceJob::Moving;
        }
        // A staged program goes to j.program, and only when a program path was planned; moveIn
        // below leaves mervo.exe and mervo2.log behind.
        if (!j.program.empty() && fs::is_regular_file(stagedProgram, ec)) {
            fs::create_directories(j.program.parent_path());
            moveEntry(stagedProgram, j.program);
            if (job)
                ++job->files;
        }
        // The running program is never overwritten, nor the log it is writing.
        moveIn(staging, working, job, {"mervo.exe", "mervo2.log"});
        j.phase = "moved";
        writeJournal(working, j);
        step("moved");
    }
    // Cleanup runs only after "moved" is journaled, and the journal is removed last, so until it
    // is gone a restart resumes here.
    removeQuietly(aside);
    removeQuietly(staging);
    std::error_code ec;
    fs::remove(journalFile(working), ec);
    std::error_code exists;
    // out.folder names the program file placed at j.program, so the caller can point the user to
    // it.
    if (!j.program.empty() && fs::exists(j.program, exists))
        out.folder = j.program;
    out.ok = true;
}

std::string keptText(const std::vector<fs::path>& kept) {
    std::string list;
    for (const auto& k : kept)
        list += "\r\n" + u8(k);
    return list;
}

} // namespace

std::string journalText(const Journal& j) {
    // Line-based text: the header, then one "key value" line per field, with "clear" repeated once
    // per folder. Paths are written as UTF-8.
    std::string text(kJournalHeader);
    text += "\nkind " + j.kind + "\nphase " + j.phase + "\nsource " + u8(j.source) + "\nprogram " +
            u8(j.program) + "\n";
    for (const auto& c : j.clear)
        text += "clear " + u8(c) + "\n";
    return text;
}

std::optional<Journal> parseJournal(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    std::string line;
    if (!std::getline(in, line) || line != kJournalHeader)
        return std::nullopt;
    Journal j;
    while (std::getline(in, line)) {
        // Everything after the first space is the value, so paths with spaces survive. A line
        // without a space gives an empty value, and unknown keys are ignored.
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "kind")
            j.kind = value;
        else if (key == "phase")
            j.phase = value;
        else if (key == "source")
            j.source = text::utf8ToPath(value);
        else if (key == "program")
            j.program = value.empty() ? fs::path() : text::utf8ToPath(value);
        else if (key == "clear")
            j.clear.push_back(text::utf8ToPath(value));
    }
    // Only the known kinds and phases are accepted; anything else makes the journal unreadable.
    if ((j.kind != "restore" && j.kind != "install") ||
        (j.phase != "copying" && j.phase != "staged" && j.phase != "cleared" && j.phase != "moved"))
        return std::nullopt;
    return j;
}

fs::path stagingFolder(const fs::path& working) {
    return besideWorking(working, ".mervo-staging");
}
fs::path asideFolder(const fs::path& working) {
    return besideWorking(working, ".mervo-old");
}
fs::path journalFile(const fs::path& working) {
    return besideWorking(working, ".mervo-journal");
}

// The journal's existence alone marks pending work, even when it cannot be parsed.
bool interruptedWorkPending(const fs::path& working) {
    std::error_code ec;
    return fs::exists(journalFile(working), ec);
}

void setSwapStepHook(std::function<void(std::string_view)> hook) {
    g_stepHook = std::move(hook);
}

void setCrossDeviceMoves(bool on) {
    g_crossDevice = on;
}

Outcome runSwap(const SwapPlan& plan, MaintenanceJob* job) {
    Outcome out;
    Journal j{plan.kind, "copying", plan.source, plan.program, plan.clear};
    const std::string name = what(j);
    const fs::path& working = plan.working;
    // A pending journal blocks new work, because clearing staging now would destroy a copy that
    // recovery still needs.
    if (interruptedWorkPending(working)) {
        out.message = name + " failed: an interrupted restore or install waits to be finished. "
                             "Start MERVO again to finish it first.";
        return out;
    }
    const fs::path staging = stagingFolder(working);
    // Without a journal these are leftovers of work that ended: the new content was in.
    removeQuietly(staging);
    removeQuietly(asideFolder(working));
    try {
        writeJournal(working, j);
    } catch (const std::exception& e) {
        out.message = name + " failed: " + e.what();
        return out;
    }
    step("copying");
    MaintenanceJob own;
    // A local job collects the counts when the caller passes none, since the copy and rollBack
    // both read it.
    MaintenanceJob* counted = job ? job : &own;
    const TreeSize size = countTree(plan.source);
    counted->totalFiles = size.files;
    counted->totalBytes = size.bytes;
    CopyReport report;
    CopyOptions options;
    // The backup's manifest is not copied into the working folder; it is read from the source for
    // the check below.
    options.skipTopLevel.insert(kManifestName);
    const bool copied = copyTreeChecked(plan.source, staging, counted, report, options);
    // Before "staged" nothing in the working folder has been touched, so removing staging and the
    // journal restores the prior state.
    auto rollBack = [&](const std::string& why) {
        removeQuietly(staging);
        std::error_code ec;
        fs::remove(journalFile(working), ec);
        out.cancelled = counted->cancelled();
        out.message = name + " failed: " + why + "\r\nThe working folder was left as it was.";
        return out;
    };
    // Any single failed file fails the whole swap, where a plain tree copy would only count it.
    if (!copied || report.failures) {
        std::string why = report.noSpace
                              ? "there is no space left for the copy of " + u8(plan.source)
                              : "not every file of " + u8(plan.source) + " could be read";
        if (counted->cancelled())
            why = "cancelled";
        const std::string details = report.tally.summary();
        // Tally details are appended unless there are none or the job was cancelled.
        return rollBack(why + (details.empty() || counted->cancelled() ? "" : ".\r\n" + details));
    }
    if (plan.verifyManifest) {
        bool damaged = false;
        const auto manifest = readManifest(plan.source, &damaged);
        if (damaged)
            return rollBack("the backup's list of files (" + std::string(kManifestName) +
                            ") is damaged.");
        if (manifest) {
            // The manifest is compared with the sums of what was actually read during the copy.
            const std::string difference = manifestDifference(*manifest, report.written);
            if (!difference.empty())
                return rollBack("the backup does not hold what its list of files promises: " +
                                difference + ".");
        } else {
            // An older backup has no list; the empty program and start scripts that a full
            // disk left in such backups still give it away.
            for (const char* name : {"mervo.exe", "mervo.lua", "ipcready.lua"})
                for (const auto& [rel, sum] : report.written)
                    if (text::toLower(rel) == name && sum.size == 0)
                        return rollBack("the backup's " + rel +
                                        " is empty: the backup was not made completely.");
        }
    }
    if (!report.outsideLinks.empty())
        out.warning = "Links leading outside " + u8(plan.source) + " were left out:\r\n" +
                      report.tally.summary();
    // A distribution's "MERVO-CFG" must land in the existing "mervo-cfg", not beside it.
    useFrameworkNames(staging);
    try {
        // From here the journal says "staged", so an exception leaves staging and aside for
        // recovery instead of rolling back.
        j.phase = "staged";
        writeJournal(working, j);
        step("staged");
        finish(working, j, out, job);
    } catch (const std::exception& e) {
        _log(name + " - " + e.what(), logcat::Error);
        out.ok = false;
        out.message = name + " failed: " + e.what() + "\r\nThe complete copy is kept in " +
                      u8(staging) + " and the previous files in " + u8(asideFolder(working)) +
                      "; MERVO finishes the work when it starts next.";
        return out;
    }
    if (!out.kept.empty())
        _log(name + " - backups inside the working folder kept:" + keptText(out.kept),
             logcat::Detail);
    return out;
}

Recovery recoverInterruptedWork(const fs::path& working) {
    Recovery r;
    std::error_code ec;
    const fs::path staging = stagingFolder(working);
    // Without a journal, a staging folder is reported but never touched.
    if (!interruptedWorkPending(working)) {
        if (fs::exists(staging, ec)) {
            // Left by an older MERVO, which kept no journal: whether it is complete is unknown.
            r.found = true;
            r.logLine = "Restore MERVO - " + u8(staging) +
                        " was left by an interrupted restore or install and is left as it is";
            r.message = "MERVO found the folder\r\n" + u8(staging) +
                        "\r\nleft by an interrupted restore or install. MERVO cannot tell "
                        "whether it is complete and has left it as it is.";
            _log(r.logLine, logcat::Error);
        }
        return r;
    }
    r.found = true;
    auto journal = readJournal(working);
    if (!journal) {
        r.logLine = "Restore MERVO - the journal " + u8(journalFile(working)) +
                    " of an interrupted restore or install cannot be read; nothing was changed";
        r.message = "MERVO found an interrupted restore or install, but its journal\r\n" +
                    u8(journalFile(working)) +
                    "\r\ncannot be read. Nothing was changed; the staged copy is in\r\n" +
                    u8(staging);
        _log(r.logLine, logcat::Error);
        return r;
    }
    Journal& j = *journal;
    const std::string name = what(j);
    const std::string from = u8(j.source);
    const fs::path aside = asideFolder(working);
    try {
        // The aside contents come back when the copy never completed or staging is gone before the
        // move. moveIn merges them into working, replacing files of the same name.
        if (j.phase == "copying" ||
            ((j.phase == "staged" || j.phase == "cleared") && !fs::is_directory(staging, ec))) {
            // The copy never became complete: whatever was moved aside goes back.
            if (fs::is_directory(aside, ec))
                moveIn(aside, working, nullptr);
            removeQuietly(aside);
            removeQuietly(staging);
            fs::remove(journalFile(working), ec);
            r.logLine = name + " - the interrupted " + j.kind + " from " + from +
                        " was rolled back; the working folder is as it was";
            r.message = "MERVO found a " + j.kind + " from\r\n" + from +
                        "\r\nthat was interrupted before its copy was complete, and has rolled "
                        "it back: the Modules folder is as it was before.";
        } else {
            Outcome out;
            // finish resumes at the journaled phase; with no job, nothing tracks progress.
            finish(working, j, out);
            r.finished = true;
            r.logLine = name + " - the interrupted " + j.kind + " from " + from + " was finished";
            r.message = "MERVO found a " + j.kind + " from\r\n" + from +
                        "\r\nthat was interrupted, and has finished it.";
            if (!out.folder.empty())
                r.message += "\r\n\r\nThe new program file is " + u8(out.folder.filename()) +
                             ": close MERVO and rename it to MERVO.EXE before continuing.";
        }
        _log(r.logLine, logcat::Event);
    } catch (const std::exception& e) {
        r.logLine = name + " - the interrupted " + j.kind + " from " + from +
                    " could not be finished: " + e.what();
        r.message = "MERVO found a " + j.kind + " from\r\n" + from +
                    "\r\nthat was interrupted, and could not finish it:\r\n" + e.what() +
                    "\r\n\r\nThe complete copy is in\r\n" + u8(staging) +
                    "\r\nand the previous files in\r\n" + u8(aside);
        _log(r.logLine, logcat::Error);
    }
    return r;
}

} // namespace mervo::maintenance

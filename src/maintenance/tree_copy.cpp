/*
 * Copies a folder tree with every write checked. TreeCopier walks the source recursively and
 * copies each regular file through copyFileChecked, which writes a temporary part file, sums what
 * was read and renames the part into place. Failures are grouped by kind in FailureTally, and a
 * full disk or a cancelled job stops the walk. copyTreeChecked drives one TreeCopier and logs the
 * tallies at the end. A process-wide counter can make writes fail as if the disk were full.
 */
#include "maintenance/tree_copy.h"

#include "log/event_log.h"
#include "util/files.h"
#include "util/text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace mervo::maintenance {
namespace {

// Copies still allowed before the injected full disk. Any negative value disables the fault, and 0
// makes every following copy fail; it is atomic so concurrent copies count down one shared
// counter.
std::atomic<int64_t> g_okFiles{-1};

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

// Both a full device and, where EDQUOT exists, an exhausted disk quota count as no space, so
// either one stops the whole copy.
bool isNoSpace(const std::error_code& ec) {
    if (ec == std::errc::no_space_on_device)
        return true;
#ifdef EDQUOT
    if (ec.value() == EDQUOT && ec.category() == std::generic_category())
        return true;
#endif
    return false;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The injected full disk: true when this file's write is to fail.
bool injectedFull() {
    // The counter only goes down while it is positive, and the compare-exchange retries if another
    // thread changed it. Example: starting at 2, calls see 2 and 1 and succeed, and the third and
    // every later call see 0 and fail; a negative value never changes and never fails.
    int64_t left = g_okFiles.load();
    while (left > 0 && !g_okFiles.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

// Holds the state of one tree copy: the canonical root for judging where links lead, the chain of
// folders being descended for loop detection, and the stop flag set on a full disk.
class TreeCopier {
public:
    TreeCopier(const fs::path& source, MaintenanceJob* job, CopyReport& report,
               const CopyOptions& options)
        : job_(job), report_(report), options_(options) {
        std::error_code ec;
        // Resolving links in the root lets link targets, which are also canonical, be compared
        // with it. If that fails, the normalised absolute path is used instead.
        root_ = fs::weakly_canonical(fs::absolute(source), ec);
        if (ec)
            root_ = fs::absolute(source).lexically_normal();
        chain_.push_back(root_);
    }

    // True after a full disk in this copy, or once the job (when there is one) is cancelled.
    bool stopped() const { return stop_ || (job_ && job_->cancelled()); }

    // False when `target` could not be made or `source` not listed.
    bool copyFolder(const fs::path& source, const fs::path& target, const std::string& prefix) {
        std::error_code ec;
        fs::create_directory(target, ec);
        if (ec)
            return false;
        fs::directory_iterator it(source, ec), end;
        if (ec)
            return false;
        // Increment errors land in ec and are checked at the top of the next pass. A stop returns
        // true so the folder is not tallied as failed; the stop is reported through stopped()
        // instead.
        for (; it != end; it.increment(ec)) {
            if (ec)
                return false;
            if (stopped())
                return true;
            copyEntry(*it, target, prefix);
            if (stopped())
                return true;
        }
        return !ec;
    }

private:
    // Each failure is counted in the report, in the job when there is one, and in the tally under
    // its kind.
    void fail(const std::string& kind, const std::string& name) {
        ++report_.failures;
        if (job_)
            ++job_->failures;
        report_.tally.add(kind, name);
    }

    void copyEntry(const fs::directory_entry& e, const fs::path& target,
                   const std::string& prefix) {
        const fs::path name = e.path().filename();
        const std::string rel = prefix.empty() ? u8(name) : prefix + "/" + u8(name);
        // skipTopLevel holds lower-case names and applies only at the top, where the prefix is
        // empty.
        if (prefix.empty() && options_.skipTopLevel.count(text::toLower(u8(name))))
            return;
        std::error_code ec;
        // symlink_status looks at the link itself, so a link is recognised before anything follows
        // it.
        fs::file_status status = e.symlink_status(ec);
        fs::path real = e.path();
        if (fs::is_symlink(status)) {
            // A link inside the tree is copied as what it points at; one leading out is left
            // out and reported, so nothing outside the folder is read without a word.
            const fs::path to = fs::canonical(e.path(), ec);
            if (ec || !isInside(to, root_)) {
                report_.outsideLinks.push_back(rel);
                report_.tally.add(
                    "CopyAllSubFolders - link leading outside " + u8(root_) + " left out: ", rel);
                return;
            }
            status = fs::status(to, ec);
            real = to;
        }
        if (fs::is_directory(status)) {
            // The chain holds the canonical root and every folder open above this entry, so a
            // folder that resolves to any of them would recurse forever.
            fs::path canonical = fs::weakly_canonical(real, ec);
            if (ec)
                canonical = real;
            // A link back to a folder being copied would copy without end.
            for (const auto& above : chain_)
                if (above == canonical) {
                    report_.outsideLinks.push_back(rel);
                    report_.tally.add("CopyAllSubFolders - link back into its own folder left "
                                      "out: ",
                                      rel);
                    return;
                }
            // Pushed before the recursion and popped after it, so the chain always mirrors the
            // current descent.
            chain_.push_back(canonical);
            const bool ok = copyFolder(real, target / name, rel);
            chain_.pop_back();
            if (!ok)
                fail("CopyAllSubFolders - problem copying folder ", rel);
            return;
        }
        if (fs::is_socket(status)) {
            // A live endpoint of a running program, made again by its owner: never data.
            report_.sockets.add("CopyAllSubFolders - socket left out: ", rel);
            return;
        }
        if (!fs::is_regular_file(status)) {
            // Pipes and devices: nothing a backup could hold.
            fail("CopyAllSubFolders - unable to copy file ", rel);
            return;
        }
        FileSum sum;
        std::error_code err;
        if (copyFileChecked(real, target / name, &sum, &err)) {
            // Keyed by the relative path, with the size and checksum of what was read, so a
            // manifest can be compared with it later.
            report_.written[rel] = sum;
            if (job_) {
                ++job_->files;
                job_->bytes += sum.size;
            }
            return;
        }
        if (isNoSpace(err)) {
            // Every further file would fail the same way.
            report_.noSpace = true;
            // stop_ makes both checks in copyFolder return at once, and copyTreeChecked then
            // returns false.
            stop_ = true;
            fail("CopyAllSubFolders - no space left on the target for ", rel);
            return;
        }
        fail("CopyAllSubFolders - unable to copy file ", rel + " (" + err.message() + ")");
    }

    MaintenanceJob* job_;
    CopyReport& report_;
    const CopyOptions& options_;
    fs::path root_;
    std::vector<fs::path> chain_;
    bool stop_ = false;
};

} // namespace

// A linear search keeps kinds in first-seen order. Only the first name of each kind is kept; later
// ones only raise the count.
void FailureTally::add(const std::string& kind, const std::string& name) {
    for (auto& [k, v] : kinds_)
        if (k == kind) {
            ++v.count;
            return;
        }
    kinds_.push_back({kind, Kind{name, 1}});
}

uint64_t FailureTally::count() const {
    uint64_t n = 0;
    for (const auto& [k, v] : kinds_)
        n += v.count;
    return n;
}

// Example: three failures of one kind give "<kind><first name> (and 2 more)".
std::string FailureTally::summary() const {
    std::string out;
    for (const auto& [k, v] : kinds_) {
        if (!out.empty())
            out += "\r\n";
        out += k + v.first;
        if (v.count > 1)
            out += " (and " + std::to_string(v.count - 1) + " more)";
    }
    return out;
}

void FailureTally::log(uint8_t category) const {
    for (const auto& [k, v] : kinds_)
        _log(k + v.first + (v.count > 1 ? " (and " + std::to_string(v.count - 1) + " more)" : ""),
             category);
}

void setCopyWriteFault(int64_t okFiles) {
    g_okFiles = okFiles;
}

bool copyFileChecked(const fs::path& from, const fs::path& to, FileSum* sum,
                     std::error_code* error) {
    // An errno of zero becomes EIO, so the reported error always signals a failure.
    auto failed = [&](int code) {
        if (error)
            *error = std::error_code(code ? code : EIO, std::generic_category());
        return false;
    };
    File in(openFile(from, "rb"));
    if (!in)
        return failed(errno);
    // Writing to "<to>.mervo-part" leaves an existing target untouched until the final rename.
    fs::path part = to;
    part += ".mervo-part";
    File out(openFile(part, "wb"));
    if (!out)
        return failed(errno);
    auto drop = [&](int code) {
        out.reset();
        std::error_code ec;
        fs::remove(part, ec);
        return failed(code);
    };
    // The fault is injected after the part file exists, so drop removes it just as in a real
    // failure.
    if (injectedFull())
        return drop(ENOSPC);
    FileSum s;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (n > 0) {
            s.crc = crc32Update(s.crc, buffer.data(), n);
            s.size += n;
            if (std::fwrite(buffer.data(), 1, n, out.get()) != n)
                return drop(errno);
        }
        // A short read ends the loop; ferror tells a read error from end of file.
        if (n < buffer.size()) {
            if (std::ferror(in.get()))
                return drop(errno);
            break;
        }
    }
    if (std::fflush(out.get()) != 0)
        return drop(errno);
    // Closing reports what a full disk held back until now.
    std::FILE* raw = out.release();
    if (std::fclose(raw) != 0) {
        const int code = errno;
        std::error_code ec;
        fs::remove(part, ec);
        return failed(code);
    }
    std::error_code ec;
    const auto written = fs::file_size(part, ec);
    // The size on disk must match the bytes read; a mismatch is treated as a full disk.
    if (ec || written != s.size) {
        fs::remove(part, ec);
        return failed(ENOSPC);
    }
    // The program's date and its executable bit come along, as a plain copy keeps them.
    fs::permissions(part, fs::status(from, ec).permissions(), ec);
    const auto when = fs::last_write_time(from, ec);
    if (!ec)
        fs::last_write_time(part, when, ec);
    // The rename replaces an existing target in one step.
    fs::rename(part, to, ec);
    if (ec) {
        const int code = ec.value();
        fs::remove(part, ec);
        return failed(code);
    }
    if (sum)
        *sum = s;
    return true;
}

bool copyTreeChecked(const fs::path& source, const fs::path& target, MaintenanceJob* job,
                     CopyReport& report, const CopyOptions& options) {
    TreeCopier copier(source, job, report, options);
    bool ok = false;
    // Exceptions from the walk are logged and leave ok false. A failure with nothing tallied still
    // gets one line naming the source, so every failed copy logs something.
    try {
        ok = copier.copyFolder(source, target, "");
    } catch (const std::exception& e) {
        _log(std::string("CopyAllSubFolders - ") + e.what(), logcat::Error);
    }
    if (!ok && report.tally.count() == 0)
        report.tally.add("CopyAllSubFolders - problem copying folder ", u8(source));
    // Copy failures are logged as errors; sockets that were left out go only to the trace log.
    report.tally.log(logcat::Error);
    report.sockets.log(logcat::Trace);
    // A full disk or a cancel makes the result false even though copyFolder returned true.
    return ok && !copier.stopped();
}

} // namespace mervo::maintenance

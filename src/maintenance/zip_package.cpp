/*
 * Reads, unpacks and writes module packages as zip archives through libarchive. LoadZipModuleInfo
 * scans only the entry names, plus the start of any candidate readme, into a ZipTree that mirrors
 * the tree unpacking would create, and reports the module without writing to disk. extractZip
 * opens with the seekable reader, so a zip without its central directory is refused, and
 * unpackEntry writes each regular file while checking block offsets, read errors and declared
 * sizes. A shared atomic byte budget, set by setUnpackFault, makes those writes fail as on a full
 * disk. writeZip writes to a ".partial" file and renames it only on success, and OpenedPackage
 * unpacks a zip into a temporary folder that it removes when destroyed.
 */
#include "maintenance/zip_package.h"

#include "log/event_log.h"
#include "maintenance/maintenance.h"
#include "util/files.h"
#include "util/text.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

namespace mervo::maintenance {
namespace {

// Lowercases the extension byte by byte, so "Pkg.ZIP" gives ".zip"; a path without an extension
// gives an empty string.
std::string lowerExt(const fs::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// Stores the reason only when a slot was given and always returns false, so callers can write
// `return fail(...)` or `ok = fail(...)`.
bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Windows names are UTF-16: libarchive's narrow names there are in the ANSI code page.
int openForReading(archive* a, const fs::path& zip) {
#ifdef _WIN32
    // The 65536 is libarchive's read block size in bytes.
    return archive_read_open_filename_w(a, zip.c_str(), 65536);
#else
    return archive_read_open_filename(a, zip.c_str(), 65536);
#endif
}

int openForWriting(archive* a, const fs::path& zip) {
#ifdef _WIN32
    return archive_write_open_filename_w(a, zip.c_str());
#else
    return archive_write_open_filename(a, zip.c_str());
#endif
}

// Entry names are UTF-8 in our code, as paths are (text::utf8ToPath).
std::string entryName(archive_entry* e) {
#ifdef _WIN32
    if (const char* u = archive_entry_pathname_utf8(e))
        return u;
#endif
    const char* raw = archive_entry_pathname(e);
    // A null name becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    return raw ? raw : "";
}

void setEntryName(archive_entry* e, const std::string& name) {
#ifdef _WIN32
    archive_entry_update_pathname_utf8(e, name.c_str());
#else
    archive_entry_set_pathname(e, name.c_str());
#endif
}

// The tree extractZip would write, by generic relative path: true for folders.
struct ZipTree {
    // True marks a folder and false a file; std::map keeps the keys sorted, which the upper_bound
    // scan over the aircrafts folder relies on.
    std::map<std::string, bool> nodes;
    std::map<std::string, std::string> readmes; // module readme candidates, by path

    bool isDir(const std::string& p) const {
        auto it = nodes.find(p);
        return it != nodes.end() && it->second;
    }
    bool isFile(const std::string& p) const {
        auto it = nodes.find(p);
        return it != nodes.end() && !it->second;
    }
    // Adds the entry with its folders; false when a file and a folder meet at one name, where
    // unpacking fails for the entry too.
    bool add(const std::vector<std::string>& parts, bool dir) {
        std::string at;
        for (size_t i = 0; i < parts.size(); ++i) {
            at += (i ? "/" : "") + parts[i];
            // Every part but the last is a folder, and the last is one only for a folder entry.
            // For example, {"Pkg","mervo","a.lua"} adds "Pkg" and "Pkg/mervo" as folders and the
            // full path as a file; a later "Pkg/mervo/a.lua/b" then meets that file where it needs
            // a folder, and false is returned.
            const bool folder = dir || i + 1 < parts.size();
            auto [it, added] = nodes.emplace(at, folder);
            if (!added && it->second != folder)
                return false;
        }
        return true;
    }
};

// ".../mervo/aircrafts/<module>/readme.txt", at most two folders above "mervo" (the package
// folder and its "modules" folder).
bool mayBeModuleReadme(const std::vector<std::string>& parts) {
    // Four parts is "mervo/aircrafts/X/readme.txt" at the top; a package folder makes it five, and
    // a "modules" folder below that makes six. Names compare case-sensitively.
    const size_t n = parts.size();
    return n >= 4 && n <= 6 && parts[n - 1] == "readme.txt" && parts[n - 3] == "aircrafts" &&
           parts[n - 4] == "mervo";
}

std::string join(const std::string& a, const std::string& b) {
    // Leaves out an empty prefix, so join("", "modules") is "modules", the same form as the
    // ZipTree keys.
    return a.empty() ? b : a + "/" + b;
}

} // namespace

PackageInfo LoadZipModuleInfo(const fs::path& zip) {
    PackageInfo info;
    _log("LoadModuleInfo - package = " + text::pathToUtf8(zip), logcat::Trace);
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (openForReading(a, zip) != ARCHIVE_OK) {
        const std::string why = archive_error_string(a) ? archive_error_string(a) : "cannot open";
        archive_read_free(a);
        _log("LoadModuleInfo - " + text::pathToUtf8(zip) + ": " + why, logcat::Error);
        // On an unreadable zip, only the status is set; found keeps its default.
        info.status = "Invalid Folder";
        return info;
    }
    ZipTree tree;
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const std::string name = entryName(entry);
        const auto type = archive_entry_filetype(entry);
        const auto rel = safeRelative(name);
        // Names that safeRelative refuses, hard links and symbolic links never enter the tree.
        if (!rel || archive_entry_hardlink(entry) || type == AE_IFLNK) {
            _log("extractZip - entry outside the package skipped - " + name, logcat::Error);
            continue;
        }
        // Devices, fifos and other special entries are ignored.
        if (type != AE_IFDIR && type != AE_IFREG)
            continue;
        std::vector<std::string> parts;
        // Empty and "." parts are dropped, so "a//./b" and "a/b" give the same key.
        for (const auto& part : *rel)
            if (!part.empty() && part != ".")
                parts.push_back(part.string());
        // Every regular or folder entry is added to the tree, but data is read only for a file
        // placed where a module readme may be. A file that clashes with a folder is left out, and
        // its data is not read.
        if (parts.empty() || !tree.add(parts, type == AE_IFDIR) || type == AE_IFDIR ||
            !mayBeModuleReadme(parts))
            continue;
        // Only the header lines count; the rest of a long readme is never read.
        std::string text;
        const void* buf;
        size_t size;
        la_int64_t offset;
        // Reading stops once at least 64 KiB has been collected (the last block may go past it);
        // the next archive_read_next_header skips the rest of the data.
        while (text.size() < 65536 &&
               archive_read_data_block(a, &buf, &size, &offset) == ARCHIVE_OK)
            text.append(static_cast<const char*>(buf), size);
        std::string key;
        for (const auto& p : parts)
            key = join(key, p);
        tree.readmes[key] = std::move(text);
    }
    // A read error partway through is only logged; the entries listed before it still make up the
    // result.
    if (r != ARCHIVE_EOF)
        _log("LoadModuleInfo - " +
                 std::string(archive_error_string(a) ? archive_error_string(a) : "damaged archive"),
             logcat::Error);
    archive_read_free(a);

    // A zip holds one folder (the package) or the package's content directly.
    std::vector<std::string> top;
    for (const auto& [path, dir] : tree.nodes)
        if (path.find('/') == std::string::npos)
            top.push_back(path);
    std::string root;
    // Entries "Pkg/mervo/..." give a single top name "Pkg", which becomes the root. Entries
    // "mervo/..." alone are the package content itself, so the root stays empty.
    if (top.size() == 1 && tree.isDir(top.front()) && top.front() != "mervo")
        root = top.front();
    // A "modules" folder under the root is then stepped into, giving for example "Pkg/modules".
    if (tree.isDir(join(root, "modules")))
        root = join(root, "modules");
    info.root = zip;
    const std::string aircrafts = join(root, "mervo/aircrafts");
    std::vector<fs::path> modules;
    // Starting just past "<aircrafts>/" and walking the sorted keys while they keep that prefix
    // lists everything below it. Keeping only folders with no further "/" leaves the direct module
    // folders.
    for (auto it = tree.nodes.upper_bound(aircrafts + "/");
         it != tree.nodes.end() && it->first.starts_with(aircrafts + "/"); ++it)
        if (it->second && it->first.find('/', aircrafts.size() + 1) == std::string::npos)
            modules.push_back(it->first.substr(aircrafts.size() + 1));
    if (modules.empty()) {
        info.status = "No module found";
        return info;
    }
    // When there are several modules, the alphabetically first is reported.
    std::sort(modules.begin(), modules.end());
    info.module = text::pathToUtf8(modules.front());
    const std::string code = aircrafts + "/" + modules.front().string();
    // A readme that ReadModuleInfo throws on clears the header rather than failing the whole
    // lookup.
    if (auto it = tree.readmes.find(code + "/readme.txt"); it != tree.readmes.end()) {
        std::istringstream in(it->second);
        try {
            ReadModuleInfo(in, info.header);
        } catch (const std::exception&) {
            info.header.reset();
        }
    }
    info.found = true;
    info.status = info.module;
    // For module "B737" with an empty root, this needs the folder "mervo-cfg/aircrafts/B737" and
    // the files actions.lua, ident.lua and readme.txt in "mervo/aircrafts/B737".
    info.complete = tree.isDir(join(root, "mervo-cfg/aircrafts/") + modules.front().string()) &&
                    tree.isFile(code + "/actions.lua") && tree.isFile(code + "/ident.lua") &&
                    tree.isFile(code + "/readme.txt");
    return info;
}

bool isZipFile(const fs::path& path) {
    std::error_code ec;
    // The error_code overload makes a missing path give false instead of throwing.
    return lowerExt(path) == ".zip" && fs::is_regular_file(path, ec);
}

namespace {

// Bytes unpacking may still write before it fails as a full disk does; -1 for no limit.
std::atomic<int64_t> g_unpackRoom{-1};

std::string archiveError(archive* a, const char* otherwise) {
    const char* e = archive_error_string(a);
    return e ? e : otherwise;
}

// Writes the current entry's data to `target`; false with the reason when the entry is damaged
// (its CRC, its size, a cut) or the file could not be written whole.
bool unpackEntry(archive* a, archive_entry* entry, const fs::path& target, std::string* why) {
    std::FILE* out = openFile(target, "wb");
    if (!out) {
        *why = "cannot write " + text::pathToUtf8(target) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    uint64_t written = 0;
    for (;;) {
        const void* buf;
        size_t size;
        la_int64_t offset;
        const int r = archive_read_data_block(a, &buf, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // A warning here is a bad CRC: the data is wrong even though it was read.
        if (r != ARCHIVE_OK || offset != static_cast<la_int64_t>(written)) {
            *why = "the entry " + std::string(archive_entry_pathname(entry)) + " is damaged (" +
                   archiveError(a, "unreadable data") + ")";
            ok = false;
            break;
        }
        // This is budget clipping. With 100 bytes left and a 150-byte block, only 100 bytes are
        // written and the budget drops to 0; since room differs from size, the write fails with
        // ENOSPC. With -1 the budget is unlimited and never changes.
        size_t room = size;
        const int64_t left = g_unpackRoom.load();
        if (left >= 0 && static_cast<uint64_t>(left) < size)
            room = static_cast<size_t>(left);
        if (left >= 0)
            g_unpackRoom = left - static_cast<int64_t>(room);
        if (std::fwrite(buf, 1, room, out) != room || room != size) {
            *why = "cannot write " + text::pathToUtf8(target) + ": " +
                   std::strerror(room != size ? ENOSPC : errno);
            ok = false;
            break;
        }
        written += size;
    }
    // Flush and close are checked even after a failure, but only the first reason is kept.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        if (ok)
            *why = "cannot write " + text::pathToUtf8(target) + ": " + std::strerror(errno);
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        *why = "cannot write " + text::pathToUtf8(target) + ": " + std::strerror(errno);
        ok = false;
    }
    // After a clean write, a declared size that differs from the bytes written marks the entry
    // damaged; entries with no declared size skip this check.
    if (ok && archive_entry_size_is_set(entry) &&
        static_cast<uint64_t>(archive_entry_size(entry)) != written) {
        *why = "the entry " + std::string(archive_entry_pathname(entry)) + " is damaged (" +
               std::to_string(written) + " of " + std::to_string(archive_entry_size(entry)) +
               " bytes)";
        ok = false;
    }
    return ok;
}

} // namespace

void setUnpackFault(std::optional<uint64_t> bytesBeforeFailure) {
    // unpackEntry reads this value for every block, whichever thread runs it.
    g_unpackRoom = bytesBeforeFailure ? static_cast<int64_t>(*bytesBeforeFailure) : -1;
}

bool extractZip(const fs::path& zip, const fs::path& into, std::string* error) {
    archive* a = archive_read_new();
    // Only the central directory is trusted: a zip cut anywhere, even between two entries,
    // lacks it and is refused whole, where reading entry by entry would take what came first.
    archive_read_support_format_zip_seekable(a);
    if (openForReading(a, zip) != ARCHIVE_OK) {
        const std::string why = archiveError(a, "cannot open");
        archive_read_free(a);
        return fail(error, text::pathToUtf8(zip) +
                               " is not a complete zip file: it was cut short or is damaged (" +
                               why + ")");
    }
    std::error_code ec;
    // The target folder is created first; if that fails, no entry is read.
    fs::create_directories(into, ec);
    if (ec) {
        archive_read_free(a);
        return fail(error, "cannot create " + text::pathToUtf8(into) + ": " + ec.message());
    }
    bool ok = true;
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    // The loop ends at the first entry that fails to unpack, or at the first header that is not
    // ARCHIVE_OK.
    while (ok && (r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const std::string name = entryName(entry);
        const auto type = archive_entry_filetype(entry);
        // pathInside gives no value for a name that would leave `into`.
        const auto target = pathInside(into, name);
        if (!target || archive_entry_hardlink(entry) || type == AE_IFLNK) {
            _log("extractZip - entry outside the package skipped - " + name, logcat::Error);
            continue;
        }
        if (type == AE_IFDIR) {
            fs::create_directories(*target, ec);
            continue;
        }
        if (type != AE_IFREG)
            continue;
        fs::create_directories(target->parent_path(), ec);
        // A folder on the way may have been a link written earlier: check again.
        if (!pathInside(into, name)) {
            _log("extractZip - entry outside the package skipped - " + name, logcat::Error);
            continue;
        }
        std::string why;
        if (!unpackEntry(a, entry, *target, &why))
            ok = fail(error, text::pathToUtf8(zip) + ": " + why);
    }
    // With ok still true, r holds the last header result, so anything other than ARCHIVE_EOF means
    // a header could not be read.
    if (ok && r != ARCHIVE_EOF)
        ok = fail(error, text::pathToUtf8(zip) + " is damaged (" +
                             archiveError(a, "unreadable entry") + ")");
    archive_read_free(a);
    return ok;
}

bool writeZip(const fs::path& folder, const fs::path& zipFile, std::string* error) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
#ifdef _WIN32
    // Names as UTF-8 with the zip's UTF-8 flag, not in the writing machine's code page.
    archive_write_set_format_option(a, "zip", "hdrcharset", "UTF-8");
#endif
    // Writing goes to "<zipFile>.partial", which is renamed only after close succeeds, so a failed
    // write never leaves a file under the final name.
    fs::path partial = zipFile;
    partial += ".partial";
    if (openForWriting(a, partial) != ARCHIVE_OK) {
        const std::string why = archive_error_string(a) ? archive_error_string(a) : "cannot write";
        archive_write_free(a);
        return fail(error, text::pathToUtf8(zipFile) + ": " + why);
    }
    bool ok = true;
    // A folder given as "/x/Pkg/" has an empty filename, so the parent's "Pkg" is used instead;
    // every entry name starts with it.
    const fs::path base =
        folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
    // Folders too: an empty module configuration folder belongs to a complete package.
    std::vector<fs::path> files;
    std::error_code ec;
    // Walk errors end the walk with whatever was gathered so far. Symbolic links are left out even
    // when they point to a file or folder.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if ((it->is_regular_file() || it->is_directory()) && !it->is_symlink())
            files.push_back(it->path());
    // The sort fixes the entry order, and a folder comes before its contents because paths compare
    // part by part.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Names use "/" as the separator and are copied from the UTF-8 string byte by byte.
        const auto generic = (base / file.lexically_relative(folder)).generic_u8string();
        const std::string name(generic.begin(), generic.end());
        // Folder entries get a trailing "/" and mode 0755.
        if (fs::is_directory(file)) {
            archive_entry* d = archive_entry_new();
            setEntryName(d, name + "/");
            archive_entry_set_filetype(d, AE_IFDIR);
            archive_entry_set_perm(d, 0755);
            if (archive_write_header(a, d) != ARCHIVE_OK)
                ok =
                    fail(error, archive_error_string(a) ? archive_error_string(a) : "write failed");
            archive_entry_free(d);
            continue;
        }
        // The file is read whole into memory so that its size can be set before the header is
        // written.
        std::ifstream in(file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        archive_entry* e = archive_entry_new();
        setEntryName(e, name);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        if (archive_write_header(a, e) != ARCHIVE_OK ||
            archive_write_data(a, data.data(), data.size()) < 0)
            ok = fail(error, archive_error_string(a) ? archive_error_string(a) : "write failed");
        archive_entry_free(e);
        if (!ok)
            break;
    }
    // Closing writes the central directory, so a failure here also fails the zip.
    if (archive_write_close(a) != ARCHIVE_OK)
        ok = fail(error, archive_error_string(a) ? archive_error_string(a) : "write failed");
    archive_write_free(a);
    if (ok)
        fs::rename(partial, zipFile, ec);
    if (!ok || ec) {
        fs::remove(partial, ec);
        return ok ? fail(error, ec.message()) : false;
    }
    return true;
}

// A path that is not a zip file is used directly as the folder, and no temporary folder is made.
OpenedPackage::OpenedPackage(const fs::path& path) : folder_(path) {
    if (!isZipFile(path))
        return;
    std::random_device rd;
    // The folder name comes from a random_device number under the system temporary directory.
    temporary_ = fs::temp_directory_path() / ("mervo-package-" + std::to_string(rd()));
    folder_ = temporary_;
    // On failure the partial unpack is removed and folder_ is cleared, so callers find an empty
    // folder and the reason in error().
    if (!extractZip(path, temporary_, &error_)) {
        _log("LoadModuleInfo - " + error_, logcat::Error);
        // Nothing of a damaged package is ever read.
        std::error_code ec;
        fs::remove_all(temporary_, ec);
        folder_.clear();
        return;
    }
    // A zip holds one folder (the package) or the package's content directly.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temporary_, ec))
        entries.push_back(e.path());
    // A zip of "Pkg/mervo/..." unpacks to the single folder "Pkg", which becomes folder_. A zip
    // whose only top entry is "mervo" keeps the temporary folder as the package.
    if (entries.size() == 1 && fs::is_directory(entries.front()) &&
        !fs::exists(temporary_ / "mervo"))
        folder_ = entries.front();
}

OpenedPackage::~OpenedPackage() {
    // temporary_ is set only for a zip, so a folder passed in is never removed. After a failed
    // unpack, removing it again finds nothing.
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    }
}

} // namespace mervo::maintenance

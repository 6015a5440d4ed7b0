#include "settings/ini_store.h"

#include "settings/ini_lines.h"

#include "log/event_log.h"

#include "util/atomic_file.h"
#include "util/files.h"
#include "util/text.h"

#include <SimpleIni.h>
#include <charconv>

namespace mervo {
namespace {

// SimpleIni looks for a section header's "]" past the line's end, and after a header it
// cannot close keeps that header's text as the name of the section the next keys go into,
// line breaks and all. Such a line is no header (as the user-file reader takes it); the
// keys after it stay in the section before.
std::string withoutUnclosedHeaders(std::string data) {
    std::string out;
    out.reserve(data.size());
    size_t i = 0;
    while (i < data.size()) {
        size_t end = data.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = data.size();
        const std::string_view line(data.data() + i, end - i);
        const size_t first = line.find_first_not_of(" \t");
        const bool unclosed = first != std::string_view::npos && line[first] == '[' &&
                              line.find(']', first) == std::string_view::npos;
        if (!unclosed)
            out.append(line);
        size_t next = end;
        while (next < data.size() && (data[next] == '\r' || data[next] == '\n'))
            out += data[next++];
        i = next;
    }
    return out;
}

// False when the file is there but cannot be read (or is too large to be ours): a write must
// then leave it alone rather than replace it with the one key it sets.
bool load(CSimpleIniA& ini, const std::filesystem::path& file) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    auto bytes = readBoundedFile(file);
    if (!bytes)
        return false;
    std::string data = withoutUnclosedHeaders(text::decode8bit(*bytes));
    ini.LoadData(data.data(), data.size());
    return true;
}

bool save(CSimpleIniA& ini, const std::filesystem::path& file) {
    std::string out;
    ini.SetSpaces(false); // "Key=Value", as Windows INI writers do
    if (ini.Save(out) < 0)
        return false;
    // SimpleIni ends lines with LF; INI files here are CR LF.
    return writeFileAtomic(file, text::joinCrLf(text::splitLines(out)));
}

} // namespace

std::optional<std::string> IniStore::read(std::string_view section, std::string_view key) const {
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        return ini ? ini->value(section, key) : std::nullopt;
    }
    CSimpleIniA ini;
    load(ini, file_);
    const char* v = ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    auto v = read(section, key);
    return v ? *v : std::string(def);
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool def) const {
    auto v = read(section, key);
    if (!v)
        return def;
    std::string s = text::toLower(text::trim(*v));
    if (s == "1" || s == "true" || s == "yes" || s == "on")
        return true;
    if (s == "0" || s == "false" || s == "no" || s == "off")
        return false;
    return def;
}

long IniStore::readInt(std::string_view section, std::string_view key, long def) const {
    auto v = read(section, key);
    if (!v)
        return def;
    std::string s = text::trim(*v);
    long out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || p != s.data() + s.size())
        return def;
    return out;
}

std::vector<std::string> IniStore::sections() const {
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        return ini ? ini->sections() : std::vector<std::string>{};
    }
    CSimpleIniA ini;
    load(ini, file_);
    CSimpleIniA::TNamesDepend names;
    ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& n : names)
        out.emplace_back(n.pItem);
    return out;
}

std::vector<std::string> IniStore::keys(std::string_view section) const {
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        return ini ? ini->keys(section) : std::vector<std::string>{};
    }
    CSimpleIniA ini;
    load(ini, file_);
    CSimpleIniA::TNamesDepend names;
    ini.GetAllKeys(std::string(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& n : names)
        out.emplace_back(n.pItem);
    return out;
}

bool IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (const std::string problem = iniEntryProblem(section, key, value); !problem.empty()) {
        std::string what = std::string(key) + " in [" + std::string(section) + "]";
        for (char& c : what)
            c = c == '\r' || c == '\n' ? ' ' : c; // one log line, whatever the name holds
        _log("Error writing " + what + " of " + text::pathToUtf8(file_) + ": " + problem, 2);
        return false;
    }
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        if (!ini)
            return false;
        if (ini->set(section, key, value))
            return ini->save(file_);
        // set() says no both when the entry holds the value already and when it refuses a
        // name the file's code page cannot hold; only the first is a success.
        const auto held = ini->value(section, key);
        if (held && *held == value)
            return true;
        _log("Error writing " + std::string(key) + " in [" + std::string(section) + "] of " +
                 text::pathToUtf8(file_) + ": the file's code page cannot hold the name",
             2);
        return false;
    }
    CSimpleIniA ini;
    if (!load(ini, file_))
        return false;
    ini.SetValue(std::string(section).c_str(), std::string(key).c_str(),
                 std::string(value).c_str());
    return save(ini, file_);
}

bool IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool IniStore::writeInt(std::string_view section, std::string_view key, long value) {
    return writeString(section, key, std::to_string(value));
}

bool IniStore::deleteKey(std::string_view section, std::string_view key) {
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        if (!ini)
            return false;
        return !ini->remove(section, key) || ini->save(file_);
    }
    CSimpleIniA ini;
    if (!load(ini, file_))
        return false;
    if (!ini.Delete(std::string(section).c_str(), std::string(key).c_str()))
        return true;
    return save(ini, file_);
}

bool IniStore::eraseSection(std::string_view section) {
    if (style_ == Style::UserFile) {
        auto ini = IniLines::load(file_);
        if (!ini)
            return false;
        return !ini->removeSection(section) || ini->save(file_);
    }
    CSimpleIniA ini;
    if (!load(ini, file_))
        return false;
    if (!ini.Delete(std::string(section).c_str(), nullptr))
        return true;
    return save(ini, file_);
}

} // namespace mervo

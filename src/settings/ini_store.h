#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// An INI file read and written key by key: every call reads the file afresh and every write
// saves it at once (atomically), so nothing is cached between calls. Keys and sections are
// case-insensitive, as Windows INI readers are.
class IniStore {
public:
    enum class Style {
        Ours,     // our own file: SimpleIni reads and rewrites it
        UserFile, // someone else's file: a write changes the key's line and nothing else
    };
    explicit IniStore(std::filesystem::path file, Style style = Style::Ours)
        : file_(std::move(file)), style_(style) {}
    const std::filesystem::path& file() const { return file_; }
    Style style() const { return style_; }

    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // "1"/"true"/"yes"/"on" are true, "0"/"false"/"no"/"off" false, anything else the default.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    long readInt(std::string_view section, std::string_view key, long def) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeInt(std::string_view section, std::string_view key, long value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

private:
    std::filesystem::path file_;
    Style style_;
};

} // namespace mervo

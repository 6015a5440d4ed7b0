// The temporary folder pointed at a folder of the test's for one scope, so that work that
// unpacks into the temporary folder can be watched or made to fail there: TMPDIR, and on
// Windows TMP and TEMP, which the system's temporary folder is read from.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mervo::test {

class TempDirSetting {
public:
    explicit TempDirSetting(const std::filesystem::path& dir) {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, dir.string().c_str());
        }
    }
    ~TempDirSetting() {
        for (const auto& [name, value] : old_)
            set(name, value ? value->c_str() : nullptr);
    }
    TempDirSetting(const TempDirSetting&) = delete;
    TempDirSetting& operator=(const TempDirSetting&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
    static void set(const char* name, const char* value) {
        _putenv_s(name, value ? value : "");
    }
#else
    static constexpr const char* kNames[] = {"TMPDIR"};
    static void set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
#endif
    std::vector<std::pair<const char*, std::optional<std::string>>> old_;
};

} // namespace mervo::test

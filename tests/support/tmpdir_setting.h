// TMPDIR pointed at a folder of the test's for one scope, so that work that unpacks into the
// temporary folder can be watched or made to fail there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace mervo::test {

class TempDirSetting {
public:
    explicit TempDirSetting(const std::filesystem::path& dir) {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempDirSetting() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TempDirSetting(const TempDirSetting&) = delete;
    TempDirSetting& operator=(const TempDirSetting&) = delete;

private:
    std::optional<std::string> old_;
};

} // namespace mervo::test

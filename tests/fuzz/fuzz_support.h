// Shared helpers of the fuzz targets: a scratch folder per process, files from the input, the
// Lua check of what a writer produced, and a failed check that libFuzzer reports as a crash.
#pragma once

#include "util/text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace mervo::fuzz {

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Removed when the fuzzer exits normally; a crash leaves it for a look.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        // In memory where the machine has it: every save syncs its file, and on a disk that
        // costs more than the reader under test.
        std::error_code ec;
        const auto base = std::filesystem::is_directory("/dev/shm", ec)
                              ? std::filesystem::path("/dev/shm")
                              : std::filesystem::temp_directory_path();
        auto p = base / ("mervo-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return p;
    }();
    return folder;
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

inline std::string readBytes(const std::filesystem::path& file) {
    return text::readFileBytes(file).value_or(std::string());
}

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n%.*s\n", what,
                 int(std::min<size_t>(detail.size(), 4000)), detail.data());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                                   \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::mervo::fuzz::fail(#cond, (detail));                                                  \
    } while (0)

// The error message when `chunk` does not compile as Lua 5.4, else empty. Compiling is what
// the framework's loader does first; the files hold only data, so this is the check that
// matters.
inline std::string luaCompileError(std::string_view chunk) {
    static lua_State* L = luaL_newstate();
    std::string error;
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=fuzz", "t") != LUA_OK) {
        const char* m = lua_tostring(L, -1);
        error = m && *m ? m : "error";
    }
    lua_settop(L, 0);
    return error;
}

// Runs the chunk too, for files whose values the framework reads back by name.
inline lua_State* luaRun(std::string_view chunk, std::string* error) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=fuzz", "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        const char* m = lua_tostring(L, -1);
        *error = m && *m ? m : "error";
    }
    return L;
}

// Whether a text is valid UTF-8 (what the core hands out).
inline bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
        if (n == 0 || i + n > s.size())
            return false;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

} // namespace mervo::fuzz

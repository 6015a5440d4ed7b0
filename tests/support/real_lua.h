// Loads the files we write in the real Lua 5.4 interpreter, as the framework does, and reads
// back the values it sees.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace mervo::test {

// Owns one Lua state with the standard libraries opened. Copying is deleted because the destructor
// closes the state.
class RealLua {
public:
    using Key = std::variant<std::string, lua_Integer>;

    RealLua() : L_(luaL_newstate()) { luaL_openlibs(L_); }
    ~RealLua() { lua_close(L_); }
    RealLua(const RealLua&) = delete;
    RealLua& operator=(const RealLua&) = delete;

    // Runs a chunk; the error message, or empty when it ran.
    std::string run(const std::string& chunk, const std::string& name = "=chunk") {
        // Mode "t" refuses precompiled chunks. A load error and a runtime error each leave one
        // message on the stack, which is popped so the stack stays balanced.
        if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), name.c_str(), "t") != LUA_OK ||
            lua_pcall(L_, 0, 0, 0) != LUA_OK) {
            std::string e = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "error";
            lua_pop(L_, 1);
            // A nil or empty message still comes back as "error", so an empty return always means
            // the chunk ran.
            return e.empty() ? "error" : e;
        }
        return {};
    }
    std::string runFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return "cannot open " + file.string();
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // The "@" prefix makes Lua name the file in its error messages.
        return run(bytes, "@" + file.filename().string());
    }

    // The string at global[k1][k2]...; nothing when a step is missing or not a string.
    std::optional<std::string> string(const std::vector<Key>& path) {
        if (!push(path))
            return std::nullopt;
        // push left the value on top of the stack; lua_settop(0) below empties the stack again for
        // the next lookup.
        std::optional<std::string> out;
        if (lua_type(L_, -1) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L_, -1, &n);
            out = std::string(s, n);
        }
        lua_settop(L_, 0);
        return out;
    }
    std::optional<lua_Integer> integer(const std::vector<Key>& path) {
        if (!push(path))
            return std::nullopt;
        std::optional<lua_Integer> out;
        // Only values with Lua's integer subtype count, so a float such as 1.0 gives nothing.
        if (lua_isinteger(L_, -1))
            out = lua_tointeger(L_, -1);
        lua_settop(L_, 0);
        return out;
    }
    lua_State* state() { return L_; }

private:
    // Starts from the global named by the first key, which must be a string, and indexes one level
    // per further key, leaving each result on top. A non-table in the middle fails. A missing last
    // step leaves nil, which the callers reject by its type.
    bool push(const std::vector<Key>& path) {
        lua_settop(L_, 0);
        for (size_t i = 0; i < path.size(); ++i) {
            if (i == 0) {
                lua_getglobal(L_, std::get<std::string>(path[0]).c_str());
                continue;
            }
            if (!lua_istable(L_, -1)) {
                lua_settop(L_, 0);
                return false;
            }
            if (const auto* s = std::get_if<std::string>(&path[i]))
                lua_pushlstring(L_, s->data(), s->size());
            else
                lua_pushinteger(L_, std::get<lua_Integer>(path[i]));
            lua_gettable(L_, -2);
        }
        return true;
    }

    lua_State* L_;
};

} // namespace mervo::test

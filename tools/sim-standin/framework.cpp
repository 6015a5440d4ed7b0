#include "framework.h"

#include "control_names.h"
#include "standin.h"

#include "util/files.h"
#include "util/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace standin {

namespace fs = std::filesystem;

namespace {

// Three shift layers, each with a press table, an "rp" repeat table and an "rl" release table;
// buttonEvent and tick build these names from the layer.
constexpr const char* HidTables[9] = {"JSTK",    "JSTKrp", "JSTKrl",  "JSTK2",  "JSTK2rp",
                                      "JSTK2rl", "JSTK3",  "JSTK3rp", "JSTK3rl"};
constexpr const char* DefaultModule = "FSX Default";
// A held button first repeats 250 ms after its press, then every 250 ms while it stays held.
constexpr uint32_t RepeatMs = 250;
// Lua instructions one call may run (in millions) before it is stopped.
constexpr int InstructionBudget = 200;

// Hook firings left for the current Lua call, reset before each runFile chunk and each runAction
// call; as a namespace-level variable it is shared by every Framework in the process.
int budget = 0;

uint64_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// openLua installs this to fire every 1,000,000 instructions, so a budget of 200 allows about 200
// million; luaL_error unwinds to the lua_pcall in runFile or runAction, which logs the message.
void budgetHook(lua_State* L, lua_Debug*) {
    if (--budget <= 0)
        luaL_error(L, "script ran too long");
}

// Every C function registered in openLua carries the Framework as light-userdata upvalue 1; this
// recovers it.
Framework* self(lua_State* L) {
    return static_cast<Framework*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// "L:BeaconLight" and "BeaconLight" name the same map entry; "L:" on its own is kept as it is.
std::string lvarName(std::string name) {
    if (name.size() > 2 && (name[0] == 'L' || name[0] == 'l') && name[1] == ':')
        name = name.substr(2);
    return name;
}

std::string formatNumber(double v) {
    char buf[64];
    // Integral values below 1e15 print without a decimal point, so 3.0 gives "3"; fractions and
    // other values use %g, so 2.5 gives "2.5" and 1e15 gives "1e+15".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Empty fields are kept: "a::b" gives "a", "", "b", and an empty string gives one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos)
            return out;
        start = p + 1;
    }
}

// Accepts a sign and, with base 16, an optional 0x prefix; trailing characters or overflow make it
// fail.
bool parseInt(const std::string& s, long long& v, int base = 10) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, base);
    return errno == 0 && end && *end == 0;
}

// --- the part of FSUIPC's Lua "ipc" library that modules use ------------------------------

int luaLog(lua_State* L) {
    self(L)->standin().log().line("LUA.0: " + std::string(luaL_tolstring(L, 1, nullptr)));
    return 0;
}

int luaPrint(lua_State* L) {
    std::string line;
    // lua_gettop is re-read on every pass, so each string luaL_tolstring pushes must be popped, or
    // the loop would keep finding new arguments.
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (i > 1)
            line += "\t";
        line += luaL_tolstring(L, i, nullptr);
        lua_pop(L, 1);
    }
    self(L)->standin().log().line("LUA.0: " + line);
    return 0;
}

int luaDisplay(lua_State* L) {
    const std::string text = luaL_checkstring(L, 1);
    // The display time is only echoed into the log line.
    const auto seconds = static_cast<int>(luaL_optinteger(L, 2, 0));
    self(L)->standin().log().line("Screen message (" + std::to_string(seconds) + " s): \"" + text +
                                  "\"");
    return 0;
}

int luaControl(lua_State* L) {
    int32_t control = 0;
    // A string is looked up as a control name, and an unknown one raises a Lua error instead of
    // sending -1; the parameter defaults to 0.
    if (lua_type(L, 1) == LUA_TSTRING) {
        control = controlNumber(lua_tostring(L, 1));
        if (control < 0)
            return luaL_error(L, "unknown control %s", lua_tostring(L, 1));
    } else {
        control = static_cast<int32_t>(luaL_checkinteger(L, 1));
    }
    self(L)->control(control, static_cast<int32_t>(luaL_optinteger(L, 2, 0)));
    return 0;
}

uint32_t checkOffset(lua_State* L, int size) {
    const lua_Integer o = luaL_checkinteger(L, 1);
    // Refuses any access that runs past the end of the offset space, such as a 4-byte read
    // starting 2 bytes before Size; luaL_error does not return, so the cast only sees valid
    // offsets.
    if (o < 0 || o + size > static_cast<lua_Integer>(mervo::OffsetSpace::Size))
        luaL_error(L, "offset 0x%X out of range", static_cast<unsigned>(o));
    return static_cast<uint32_t>(o);
}

template <int Size, bool Signed> int luaReadInt(lua_State* L) {
    const uint64_t v = self(L)->standin().offsets().value(checkOffset(L, Size), Size);
    // Sign extension: the value is shifted to the top of 64 bits and back, so a 1-byte 0xFF
    // becomes -1 (shift 56); 8-byte reads use shift 0.
    if (Signed) {
        const int shift = 64 - 8 * Size;
        lua_pushinteger(L, static_cast<int64_t>(v << shift) >> shift);
    } else {
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    return 1;
}

template <int Size> int luaWriteInt(lua_State* L) {
    const uint32_t o = checkOffset(L, Size);
    const auto v = static_cast<uint64_t>(luaL_checkinteger(L, 2));
    uint8_t bytes[8];
    // Writes the low bytes little-endian, so signed and unsigned writes share this code: -1
    // written as 2 bytes is FF FF.
    for (int i = 0; i < Size; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    self(L)->standin().writeOffset(o, Size, bytes);
    return 0;
}

template <typename T> int luaReadFloat(lua_State* L) {
    T v{};
    // The stored bytes are copied into the float or double unchanged.
    self(L)->standin().offsets().read(checkOffset(L, sizeof(T)), sizeof(T), &v);
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
}

template <typename T> int luaWriteFloat(lua_State* L) {
    const uint32_t o = checkOffset(L, sizeof(T));
    const T v = static_cast<T>(luaL_checknumber(L, 2));
    self(L)->standin().writeOffset(o, sizeof(T), &v);
    return 0;
}

int luaReadStr(lua_State* L) {
    const auto len = static_cast<int>(luaL_checkinteger(L, 2));
    // Lengths outside 1..4096 are refused before the offset check, which then covers the whole
    // length.
    if (len <= 0 || len > 4096)
        return luaL_error(L, "bad string length");
    // lua_pushstring stops at the first NUL, so the script sees the text up to its terminator.
    lua_pushstring(L, self(L)->standin().offsets().text(checkOffset(L, len), len).c_str());
    return 1;
}

int luaWriteStr(lua_State* L) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, 2, &n);
    // Without a length the write covers the text plus one terminating zero; a shorter length cuts
    // the text ("ABC" with length 2 writes "AB" and no terminator), and a longer one pads with
    // zeros.
    const auto len = static_cast<int>(luaL_optinteger(L, 3, static_cast<lua_Integer>(n) + 1));
    if (len <= 0 || len > 4096)
        return luaL_error(L, "bad string length");
    std::vector<uint8_t> bytes(len, 0);
    std::memcpy(bytes.data(), s, std::min<size_t>(n, len));
    self(L)->standin().writeOffset(checkOffset(L, len), len, bytes.data());
    return 0;
}

int luaReadLvar(lua_State* L) {
    auto& lvars = self(L)->lvars();
    auto it = lvars.find(lvarName(luaL_checkstring(L, 1)));
    // An unknown LVar reads as nil, not 0.
    if (it == lvars.end())
        lua_pushnil(L);
    else
        lua_pushnumber(L, it->second);
    return 1;
}

int luaWriteLvar(lua_State* L) {
    self(L)->setLvar(lvarName(luaL_checkstring(L, 1)), luaL_checknumber(L, 2));
    return 0;
}

int luaSleep(lua_State*) {
    return 0;
}

int luaElapsed(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(self(L)->standin().log().elapsedMs()));
    return 1;
}

// Macros and key presses are only traced in the log.
int luaMacro(lua_State* L) {
    self(L)->log("[L] Macro " + std::string(luaL_checkstring(L, 1)));
    return 0;
}

int luaKeypress(lua_State* L) {
    self(L)->log("[L] Key press " + std::string(luaL_tolstring(L, 1, nullptr)));
    return 0;
}

// Functions the framework gives its modules.
int luaMervoLog(lua_State* L) {
    self(L)->log(luaL_tolstring(L, 1, nullptr));
    return 0;
}

int luaMervoAction(lua_State* L) {
    // Runs a caption as a button would, but with no device, so shift actions from a script move
    // the shared "" layer.
    self(L)->runAction(luaL_checkstring(L, 1), "", "script");
    return 0;
}

} // namespace

Framework::Framework(Standin& standin) : s_(standin) {
    // A few variables as a loaded aircraft has them, so that the LVar list is never empty.
    lvars_ = {{"AutopilotMaster", 0}, {"BeaconLight", 0},  {"LandingLight", 0},
              {"ParkingBrake", 1},    {"SeatBeltSign", 0}, {"XPDR_Mode", 1}};
}

Framework::~Framework() {
    closeLua();
}

fs::path Framework::mainFolder() const {
    return s_.options().folder;
}

void Framework::log(const std::string& text) {
    s_.log().line("LUA.0: MERVO:: " + text);
}

void Framework::logError(const std::string& text) {
    log("[e]ERROR: " + text + "~");
}

// Resetting L_ lets lookupAction and runAction detect an unloaded framework, and makes a second
// close harmless.
void Framework::closeLua() {
    if (L_)
        lua_close(L_);
    L_ = nullptr;
}

void Framework::openLua() {
    // The previous state is discarded first, so a reload keeps no globals from earlier files.
    closeLua();
    L_ = luaL_newstate();
    // The sandbox: no io, no os, no loading of files or byte code.
    static const luaL_Reg libs[] = {
        {LUA_GNAME, luaopen_base},        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8},  {LUA_COLIBNAME, luaopen_coroutine}};
    for (const luaL_Reg& lib : libs) {
        // With glob set to 1, luaL_requiref also sets the library's global and leaves its table on
        // the stack, hence the pop.
        luaL_requiref(L_, lib.name, lib.func, 1);
        lua_pop(L_, 1);
    }
    // These base-library functions run code from strings or files or drive the collector, so they
    // are removed once the base library is loaded.
    for (const char* name : {"dofile", "loadfile", "load", "collectgarbage"}) {
        lua_pushnil(L_);
        lua_setglobal(L_, name);
    }
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, luaPrint, 1);
    lua_setglobal(L_, "print");

    static const luaL_Reg ipcFns[] = {{"log", luaLog},
                                      {"display", luaDisplay},
                                      {"control", luaControl},
                                      {"readUB", luaReadInt<1, false>},
                                      {"readSB", luaReadInt<1, true>},
                                      {"readUW", luaReadInt<2, false>},
                                      {"readSW", luaReadInt<2, true>},
                                      {"readUD", luaReadInt<4, false>},
                                      {"readSD", luaReadInt<4, true>},
                                      {"readDD", luaReadInt<8, true>},
                                      {"readFLT", luaReadFloat<float>},
                                      {"readDBL", luaReadFloat<double>},
                                      {"readSTR", luaReadStr},
                                      {"writeUB", luaWriteInt<1>},
                                      {"writeSB", luaWriteInt<1>},
                                      {"writeUW", luaWriteInt<2>},
                                      {"writeSW", luaWriteInt<2>},
                                      {"writeUD", luaWriteInt<4>},
                                      {"writeSD", luaWriteInt<4>},
                                      {"writeDD", luaWriteInt<8>},
                                      {"writeFLT", luaWriteFloat<float>},
                                      {"writeDBL", luaWriteFloat<double>},
                                      {"writeSTR", luaWriteStr},
                                      {"readLvar", luaReadLvar},
                                      {"writeLvar", luaWriteLvar},
                                      {"sleep", luaSleep},
                                      {"elapsedtime", luaElapsed},
                                      {"macro", luaMacro},
                                      {"keypress", luaKeypress},
                                      {nullptr, nullptr}};
    lua_newtable(L_);
    lua_pushlightuserdata(L_, this);
    // A single light-userdata upvalue is shared by every ipc function; luaL_setfuncs pops it and
    // leaves the table to be stored as the global.
    luaL_setfuncs(L_, ipcFns, 1);
    lua_setglobal(L_, "ipc");

    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, luaMervoLog, 1);
    lua_setglobal(L_, "_log");
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, luaMervoAction, 1);
    lua_setglobal(L_, "_action");

    lua_sethook(L_, budgetHook, LUA_MASKCOUNT, 1000000);
}

bool Framework::runFile(const fs::path& given, bool required) {
    // Names are compared without case, as Windows does ("config-CDU2.lua" is "config-cdu2.lua").
    const fs::path path = mervo::fileIgnoringCase(given.parent_path(), given.filename());
    std::error_code ec;
    // Missing optional files are normal, so absence is only reported when the file is required.
    if (!fs::is_regular_file(path, ec)) {
        if (required)
            logError("cannot open " + path.string());
        return false;
    }
    const auto bytes = mervo::text::readFileBytes(path);
    if (!bytes) {
        logError("cannot read " + path.string());
        return false;
    }
    budget = InstructionBudget;
    // Named from the main folder, so that Lua's messages keep the whole name. Text chunks
    // only: a precompiled chunk is refused.
    const std::string chunk = "@" + path.lexically_relative(mainFolder()).generic_string();
    // Load errors and run errors both leave one message on the stack, which is popped after
    // logging so that repeated failures do not grow the stack.
    if (luaL_loadbufferx(L_, bytes->data(), bytes->size(), chunk.c_str(), "t") != LUA_OK ||
        lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        logError(std::string(lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "unknown error"));
        lua_pop(L_, 1);
        return false;
    }
    if (debug_ >= 3)
        log("[S] loaded " + path.string());
    return true;
}

void Framework::loadHidSet(const char* setName, const fs::path& file) {
    // Each set gets fresh tables, shaped by the system registry, then filled by its file.
    for (const char* t : HidTables) {
        lua_newtable(L_);
        lua_setglobal(L_, t);
    }
    lua_newtable(L_);
    lua_setglobal(L_, "J");
    // The system file runs first to shape the fresh tables before the set's own file fills them;
    // neither file has to exist.
    runFile(mainFolder() / "mervo-cfg" / "system" / "config-hid.lua", false);
    runFile(file, false);
    // MERVO_SETS[setName] gets a table that refers to the nine globals; the next call replaces
    // those globals, so an earlier set keeps its own tables. MERVO_SETS must already exist, and
    // loadConfiguration creates it before the first call.
    lua_getfield(L_, LUA_REGISTRYINDEX, "MERVO_SETS");
    lua_newtable(L_);
    for (const char* t : HidTables) {
        lua_getglobal(L_, t);
        lua_setfield(L_, -2, t);
    }
    lua_setfield(L_, -2, setName);
    lua_pop(L_, 1);
}

void Framework::loadConfiguration() {
    // openLua starts a new state, so MERVO_SETS and CFG below are recreated on every load and
    // reload.
    openLua();
    lua_newtable(L_);
    // It lives in the registry rather than in a global, so scripts, which get no debug library,
    // cannot reach or replace it.
    lua_setfield(L_, LUA_REGISTRYINDEX, "MERVO_SETS");
    lua_newtable(L_);
    // CFG exists before config-sys.lua runs, so that file can fill in its fields.
    lua_setglobal(L_, "CFG");

    const fs::path main = mainFolder();
    runFile(main / "mervo-cfg" / "system" / "config-sys.lua", false);
    lua_getglobal(L_, "CFG");
    if (lua_istable(L_, -1)) {
        lua_getfield(L_, -1, "DEBUG");
        // A missing or non-integer DEBUG keeps the previous level, while GLOBAL counts as on only
        // when it is exactly the integer 1.
        if (lua_isinteger(L_, -1))
            debug_ = static_cast<int>(lua_tointeger(L_, -1));
        lua_pop(L_, 1);
        lua_getfield(L_, -1, "DEFACFT");
        // lua_isstring also accepts numbers, so DEFACFT = 5 gives the module name "5".
        module_ = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
        lua_pop(L_, 1);
        lua_getfield(L_, -1, "GLOBAL");
        globalShift_ = lua_isinteger(L_, -1) && lua_tointeger(L_, -1) == 1;
        lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
    std::error_code ec;
    // Module names come from a file: they must name a folder inside the modules folder.
    const fs::path modules = main / "mervo" / "aircrafts";
    if (module_.empty() || module_ == "notset" ||
        module_.find_first_of("/\\") != std::string::npos || module_ == "." || module_ == ".." ||
        !fs::is_directory(modules / module_, ec))
        module_ = DefaultModule;

    std::vector<fs::path> libs;
    // A missing or unreadable libs folder sets ec, and then the loop runs zero times.
    for (fs::directory_iterator it(main / "mervo" / "libs", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("lib-", 0) == 0 && it->path().extension() == ".lua")
            libs.push_back(it->path());
    }
    // Sorting fixes the load order, lib-a.lua before lib-b.lua, so a later library's globals
    // replace an earlier one's of the same name.
    std::sort(libs.begin(), libs.end());
    for (const fs::path& lib : libs)
        runFile(lib, false);

    const fs::path code = modules / module_;
    const fs::path cfg = main / "mervo-cfg" / "aircrafts";
    // actions.lua is required, and its absence logged, only for a module other than the default.
    runFile(code / "actions.lua", module_ != DefaultModule);
    runFile(code / "user.lua", false);
    runFile(cfg / module_ / "config-user.lua", false);
    // The default set is loaded first and the module's set second; lookupAction tries "module"
    // before "default".
    loadHidSet("default", cfg / DefaultModule / "config-hid.lua");
    loadHidSet("module", cfg / module_ / "config-hid.lua");

    // The VRInsight settings pick the panel file of the module.
    lua_newtable(L_);
    lua_setglobal(L_, "VRI");
    runFile(main / "mervo-cfg" / "system" / "config-vri.lua", false);
    lua_getglobal(L_, "VRI");
    lua_getfield(L_, -1, "TYPE");
    const lua_Integer panelType = lua_isinteger(L_, -1) ? lua_tointeger(L_, -1) : 0;
    lua_pop(L_, 2);
    static const char* mcpFiles[] = {"", "config-mcp.lua", "config-mcp2.lua", "config-mcp2a.lua"};
    // TYPE values 1 to 3 pick config-mcp.lua, config-mcp2.lua or config-mcp2a.lua; any other or
    // missing TYPE loads none of them.
    if (panelType >= 1 && panelType <= 3)
        runFile(cfg / module_ / mcpFiles[panelType], false);
    runFile(cfg / module_ / "config-cdu2.lua", false);
    log("[S] Aircraft module: " + module_);
}

void Framework::start() {
    running_ = true;
    // Shift layers are reset here rather than in stop, so they last until the next start.
    shift_.clear();
    held_.clear();
    log("*** STARTING MERVO ***");
    loadConfiguration();
    log("[S] Ready to go, Captain!");
}

// Clears held buttons and every LVar and offset watch, then closes Lua, so lookupAction finds
// nothing until the next start.
void Framework::stop() {
    running_ = false;
    held_.clear();
    reported_.clear();
    offsetWatches_.clear();
    closeLua();
}

void Framework::onWrite(const mervo::IpcWrite& w) {
    if (!running_)
        return;
    // The end is computed in 64 bits, so a high offset plus a size cannot wrap around.
    auto touches = [&](uint32_t o) { return w.offset <= o && o < uint64_t(w.offset) + w.size; };
    auto& space = s_.offsets();
    // Like the plug-in's offset events, the work runs after FSUIPC has answered the batch.
    if (touches(offs::Reload) && space.value(offs::Reload, 1) == 1) {
        // The posted work checks running_ again, because stop may run before the loop reaches it;
        // the flag is cleared before the reload.
        s_.loop().post([this] {
            if (!running_)
                return;
            s_.offsets().setValue(offs::Reload, 1, 0);
            loadConfiguration();
            log("[S] Configuration reloaded");
        });
    }
    if (touches(offs::MailboxFlag) && space.value(offs::MailboxFlag, 1) == 1) {
        // The text is copied now, so a later write into the mailbox before the posted work runs
        // does not change this command.
        const std::string text = space.text(offs::Mailbox, offs::MailboxWidth);
        s_.loop().post([this, text] {
            if (!running_)
                return;
            // Clearing the flag before running frees the mailbox; a "GL:_list_" command then sets
            // it to 2 in writeLvarList.
            s_.offsets().setValue(offs::MailboxFlag, 1, 0);
            runCommand(text);
        });
    }
}

void Framework::setLvar(const std::string& name, double value) {
    lvars_[name] = value;
}

int Framework::shiftLayer(const std::string& device) const {
    // With global shift on, or for a caller with no device, the lookup uses the shared "" entry; a
    // device that was never shifted is on layer 0.
    if (globalShift_ || device.empty()) {
        auto it = shift_.find("");
        return it == shift_.end() ? 0 : it->second;
    }
    auto it = shift_.find(device);
    return it == shift_.end() ? 0 : it->second;
}

void Framework::control(int32_t control, int32_t param) {
    s_.sendControl(control, param);
}

void Framework::option(const std::string& what, bool on) {
    log(std::string("[S] ") + what + (on ? " on" : " off"));
}

void Framework::runCommand(const std::string& text) {
    if (!running_)
        return;
    // Every command that arrives is traced, so a scenario can see what MERVO sent.
    log("[S] Command: " + text);
    // A prefix is three characters ending in ':', so "DD:3" gives "DD:" and "3"; other text, and
    // any unknown prefix, reaches runAction below as a caption.
    const std::string prefix = text.size() >= 3 && text[2] == ':' ? text.substr(0, 3) : "";
    const std::string arg = prefix.empty() ? text : text.substr(3);
    if (prefix == "RS:") {
        log("[S] Restart announced");
    } else if (prefix == "DD:") {
        long long level = 0;
        if (parseInt(arg, level) && level >= 0 && level <= 4) {
            debug_ = static_cast<int>(level);
            log("[S] Debug level " + std::to_string(debug_));
        } else {
            logError("bad debug level " + arg);
        }
    } else if (prefix == "LG:") {
        const auto parts = split(arg, ':');
        long long n = 0;
        if (parts.size() != 2 || (parts[0] != "S" && parts[0] != "C") || !parseInt(parts[1], n)) {
            logError("bad logging command " + text);
            return;
        }
        const bool on = parts[0] == "S";
        if (n == 2)
            s_.setLogIpcWrites(on);
        else if (n == 10)
            s_.setLogControls(on);
        option("FSUIPC logging option " + std::to_string(n), on);
    } else if (prefix == "GL:" || prefix == "DL:" || prefix == "CL:" || prefix == "SL:") {
        lvarCommand(text);
    } else if (prefix == "OW:") {
        // A spec that is already watched is ignored; a new one must read successfully once and
        // starts with no last value, so the next tick reports it.
        if (std::none_of(offsetWatches_.begin(), offsetWatches_.end(),
                         [&](const OffsetWatch& w) { return w.spec == arg; })) {
            if (!readOffsetSpec(arg)) {
                logError("bad offset " + arg);
                return;
            }
            offsetWatches_.push_back({arg, std::nullopt});
        }
    } else if (prefix == "OD:") {
        if (arg == "_all_")
            offsetWatches_.clear();
        else
            std::erase_if(offsetWatches_, [&](const OffsetWatch& w) { return w.spec == arg; });
    } else if (prefix == "OR:") {
        if (auto v = readOffsetSpec(arg))
            log("[o]Offset " + arg + " = " + *v + "~");
        else
            logError("bad offset " + arg);
    } else if (prefix == "OS:") {
        writeOffsetSpec(arg);
    } else if (prefix == "FC:") {
        const auto parts = split(arg, ':');
        long long c = 0, p = 0;
        // Expects "CONTROL:PARAM" in decimal, as in "FC:65580:1".
        if (parts.size() != 2 || !parseInt(parts[0], c) || !parseInt(parts[1], p)) {
            logError("bad control " + text);
            return;
        }
        control(static_cast<int32_t>(c), static_cast<int32_t>(p));
    } else if (prefix == "SE:" || prefix == "SD:") {
        option("Saitek panels", prefix == "SE:");
    } else if (prefix == "SP:" || prefix == "SH:") {
        option("Saitek baro reference hPa", prefix == "SP:");
    } else if (prefix == "DV:") {
        option("VAS display", mervo::text::trim(arg) == "1");
    } else if (prefix == "VD:") {
        log("[S] VRInsight delay " + arg + " ms");
    } else if (prefix == "GB:") {
        globalShift_ = arg == "1";
        option("Global shift", globalShift_);
    } else if (prefix == "RY:") {
        option("Runaway protection", arg == "1");
    } else if (prefix == "PR:" || prefix == "RL:") {
        buttonEvent(prefix == "PR:", arg);
    } else if (prefix == "ST:") {
        log("[S] MERVO GUI closing");
    } else if (prefix == "SC:") {
        log("[S] MERVO GUI closed");
    } else {
        runAction(text, "", "command");
    }
}

void Framework::lvarCommand(const std::string& text) {
    // runCommand only calls this for the four LVar prefixes, so text always has at least three
    // characters.
    const std::string prefix = text.substr(0, 3);
    const std::string arg = text.substr(3);
    if (prefix == "GL:") {
        if (arg == "_list_") {
            writeLvarList();
        } else if (arg == "_all_") {
            // NaN as the last value differs from every number, so tick reports each of these on
            // its next pass; emplace leaves LVars that are already watched with their last value.
            for (const auto& [name, value] : lvars_)
                reported_.emplace(name, std::nan(""));
        } else if (arg == "_clear_") {
            reported_.clear();
        } else if (arg == "_pause_") {
            // Pausing stops tick's LVar and offset reports alike, because tick returns before both
            // loops.
            watchPaused_ = true;
        } else if (arg == "_resume_") {
            watchPaused_ = false;
        } else if (lvars_.count(lvarName(arg))) {
            reported_.emplace(lvarName(arg), std::nan(""));
        } else {
            logError("no such LVar " + arg);
        }
    } else if (prefix == "DL:") {
        reported_.erase(lvarName(arg));
    } else if (prefix == "CL:") {
        auto it = lvars_.find(lvarName(arg));
        if (it == lvars_.end())
            logError("no such LVar " + arg);
        else
            log("[l]L:" + it->first + " = " + formatNumber(it->second) + "~");
    } else if (prefix == "SL:") {
        // Format "NAME=VALUE", as in "SL:L:BeaconLight=1"; the whole value must parse, and an
        // unknown name creates the LVar.
        const size_t eq = arg.find('=');
        char* end = nullptr;
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        const double v = std::strtod(value.c_str(), &end);
        if (eq == std::string::npos || value.empty() || *end != 0) {
            logError("bad LVar setting " + arg);
            return;
        }
        setLvar(lvarName(arg.substr(0, eq)), v);
    }
}

void Framework::writeLvarList() {
    std::vector<std::string> names;
    // std::map order makes the list sorted by name.
    for (const auto& [name, value] : lvars_)
        names.push_back(name);
    const fs::path file = mainFolder() / "lvars.lst";
    if (!mervo::text::writeAsciiLines(file, names)) {
        logError("cannot write " + file.string());
        return;
    }
    // The flag is set to 2 only after the file is written; a failed write leaves it unchanged.
    s_.offsets().setValue(offs::MailboxFlag, 1, 2);
    log("[S] LVar list written (" + std::to_string(names.size()) + " LVars)");
}

// The spec is "OFFSET:TYPE[:FORMAT[:EXPR]]" with a hexadecimal offset, as in "0BC8:UB:HEX", or
// "OFFSET:ST:LENGTH" for text.
std::optional<std::string> Framework::readOffsetSpec(const std::string& spec) {
    const auto f = split(spec, ':');
    long long offset = 0;
    if (f.size() < 2 || !parseInt(f[0], offset, 16) || offset < 0 || offset > 0xFFFF)
        return std::nullopt;
    const auto o = static_cast<uint32_t>(offset);
    auto& space = s_.offsets();
    const std::string type = f[1];
    if (type == "ST") {
        long long len = 0;
        if (f.size() < 3 || !parseInt(f[2], len) || len <= 0 ||
            !mervo::OffsetSpace::inRange(o, static_cast<uint32_t>(len)))
            return std::nullopt;
        // Text ignores any format or expression and is returned in quotes.
        return "\"" + space.text(o, static_cast<uint32_t>(len)) + "\"";
    }
    // Sizes are UB 1, UW 2, UD and DD 4, DB 8; any other type gives 0 and fails.
    const int size = type == "UB"                   ? 1
                     : type == "UW"                 ? 2
                     : type == "UD" || type == "DD" ? 4
                     : type == "DB"                 ? 8
                                                    : 0;
    if (size == 0 || !mervo::OffsetSpace::inRange(o, size))
        return std::nullopt;
    const std::string format = f.size() > 2 ? f[2] : "DEC";
    const uint64_t raw = space.value(o, size);
    if (format == "HEX") {
        char buf[32];
        // Pads to two digits per byte, so a UW holding 0x1F gives "0x001F"; HEX and BIN ignore any
        // expression.
        std::snprintf(buf, sizeof buf, "0x%0*llX", size * 2, static_cast<unsigned long long>(raw));
        return std::string(buf);
    }
    if (format == "BIN") {
        std::string bits;
        for (int i = size * 8 - 1; i >= 0; --i)
            bits += (raw >> i) & 1 ? '1' : '0';
        return bits;
    }
    if (format != "DEC")
        return std::nullopt;
    double v = 0;
    // DB is read as the raw bits of a double, DD as a signed 32-bit value, and the other types as
    // unsigned.
    if (type == "DB") {
        std::memcpy(&v, &raw, sizeof v);
    } else if (type == "DD") {
        v = static_cast<int32_t>(raw);
    } else {
        v = static_cast<double>(raw);
    }
    // The evaluation: operators and numbers, applied left to right ("*1/1", "/65536*360").
    if (f.size() > 3 && !f[3].empty()) {
        const std::string& e = f[3];
        size_t i = 0;
        while (i < e.size()) {
            const char op = e[i++];
            char* end = nullptr;
            const double n = std::strtod(e.c_str() + i, &end);
            if (end == e.c_str() + i || !std::strchr("*/+-", op))
                return std::nullopt;
            i = static_cast<size_t>(end - e.c_str());
            // Division by zero leaves the value unchanged. Example: "/65536*360" with a raw value
            // of 32768 gives 0.5, then 180.
            v = op == '*' ? v * n : op == '/' ? (n == 0 ? v : v / n) : op == '+' ? v + n : v - n;
        }
    }
    return formatNumber(v);
}

void Framework::writeOffsetSpec(const std::string& specAndValue) {
    // The formats are "OFFSET:TYPE:VALUE" and "OFFSET:ST:LENGTH:TEXT".
    const auto f = split(specAndValue, ':');
    long long offset = 0;
    if (f.size() < 3 || !parseInt(f[0], offset, 16) || offset < 0 || offset > 0xFFFF) {
        logError("bad offset setting " + specAndValue);
        return;
    }
    const auto o = static_cast<uint32_t>(offset);
    const std::string& type = f[1];
    if (type == "ST") {
        long long len = 0;
        if (f.size() < 4 || !parseInt(f[2], len) || len <= 0 ||
            !mervo::OffsetSpace::inRange(o, static_cast<uint32_t>(len))) {
            logError("bad offset setting " + specAndValue);
            return;
        }
        // The text is everything after the third colon, so it may itself contain colons:
        // "0100:ST:8:a:b" writes "a:b".
        std::string text = specAndValue.substr(f[0].size() + f[1].size() + f[2].size() + 3);
        std::vector<uint8_t> bytes(static_cast<size_t>(len), 0);
        // At most length - 1 bytes go into the zero-filled buffer, so the field always ends with a
        // NUL: length 4 with "ABCDE" stores "ABC".
        std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), len - 1));
        s_.writeOffset(o, static_cast<uint32_t>(len), bytes.data());
        log("[o]Offset " + f[0] + ":ST:" + f[2] + " set to \"" + text + "\"~");
        return;
    }
    const int size = type == "UB"                   ? 1
                     : type == "UW"                 ? 2
                     : type == "UD" || type == "DD" ? 4
                     : type == "DB"                 ? 8
                                                    : 0;
    // The value is taken from the last field, whatever fields come between.
    const std::string& value = f.back();
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (size == 0 || value.empty() || *end != 0 || !mervo::OffsetSpace::inRange(o, size)) {
        logError("bad offset setting " + specAndValue);
        return;
    }
    uint8_t bytes[8] = {};
    if (type == "DB") {
        std::memcpy(bytes, &v, 8);
    } else {
        // llround rounds halves away from zero, so 2.5 becomes 3; the low size bytes are written
        // little-endian, so -1 as UB is 0xFF.
        const auto n = static_cast<int64_t>(std::llround(v));
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i));
    }
    s_.writeOffset(o, size, bytes);
    log("[o]Offset " + f[0] + ":" + type + " set to " + value + "~");
}

// Looks up MERVO_SETS[set][table][device][number]; only a string counts as an action.
std::optional<std::string> Framework::lookupAction(const std::string& table,
                                                   const std::string& device, int number) {
    if (!L_)
        return std::nullopt;
    // The module's own entry wins; an absent one falls back to the default module's.
    for (const char* set : {"module", "default"}) {
        lua_getfield(L_, LUA_REGISTRYINDEX, "MERVO_SETS");
        lua_getfield(L_, -1, set);
        std::optional<std::string> found;
        if (lua_istable(L_, -1)) {
            lua_getfield(L_, -1, table.c_str());
            if (lua_istable(L_, -1)) {
                lua_getfield(L_, -1, device.c_str());
                if (lua_istable(L_, -1)) {
                    lua_geti(L_, -1, number);
                    if (lua_type(L_, -1) == LUA_TSTRING)
                        found = lua_tostring(L_, -1);
                    lua_pop(L_, 1);
                }
                lua_pop(L_, 1);
            }
            lua_pop(L_, 1);
        }
        // Each nested get is popped where it was pushed, and this pop drops the set and
        // MERVO_SETS, so the stack is balanced on every path.
        lua_pop(L_, 2);
        if (found)
            return found;
    }
    return std::nullopt;
}

void Framework::buttonEvent(bool press, const std::string& args) {
    const size_t colon = args.rfind(':');
    long long number = 0;
    // The last colon separates the number, so a device name may itself contain colons; an empty
    // device and numbers outside 1..448 are refused.
    if (colon == std::string::npos || colon == 0 || !parseInt(args.substr(colon + 1), number) ||
        number < 1 || number > 448) {
        logError(std::string("bad button event ") + (press ? "PR:" : "RL:") + args);
        return;
    }
    const std::string device = args.substr(0, colon);
    const int n = static_cast<int>(number);
    const int layer = shiftLayer(device);
    // The device's layer picks the table family: on layer 1 a press uses "JSTK2" and a release
    // "JSTK2rl".
    const std::string base = layer == 0 ? "JSTK" : layer == 1 ? "JSTK2" : "JSTK3";
    const std::string key = device + ":" + std::to_string(n);
    if (press) {
        // A press records when its first repeat is due; a release stops repeats for that device
        // and number.
        held_[key] = nowMs() + RepeatMs;
    } else {
        held_.erase(key);
    }
    const std::string table = press ? base : base + "rl";
    const std::string what = device + " #" + std::to_string(n) + (press ? " press" : " release") +
                             (layer ? " (shift " + std::to_string(layer) + ")" : "");
    const auto action = lookupAction(table, device, n);
    if (!action) {
        // A release with no action stays silent unless the debug level is 2 or higher.
        if (press || debug_ >= 2)
            log("[L] " + what + ": no action assigned");
        return;
    }
    runAction(*action, device, what);
}

void Framework::runAction(const std::string& stored, const std::string& device,
                          const std::string& what) {
    const std::string action = mervo::text::trim(stored);
    // These placeholder captions do nothing and are not logged.
    if (action.empty() || action == "empty" || action == "Do_nothing" || action == "Do nothing" ||
        action == "DO_NOT_USE")
        return;
    log("[L] " + what + ": " + action);
    // Shift commands move the device's layer (or every device's, with the global shift).
    const std::string dev = globalShift_ ? "" : device;
    if (action == "UNSHIFTED" || action == "SHIFTED_ONE" || action == "SHIFTED_TWO" ||
        action == "SHIFT_CYCLE" || action == "LOCAL_SHIFT" || action == "GLOBAL_SHIFT") {
        // The map entry is created at 0 when it is absent; GLOBAL_SHIFT always acts on the shared
        // entry.
        int& layer = shift_[action == "GLOBAL_SHIFT" ? "" : dev];
        if (action == "UNSHIFTED")
            layer = 0;
        else if (action == "SHIFTED_ONE" || action == "LOCAL_SHIFT" || action == "GLOBAL_SHIFT")
            layer = layer == 1 && (action == "LOCAL_SHIFT" || action == "GLOBAL_SHIFT") ? 0 : 1;
        else if (action == "SHIFTED_TWO")
            layer = 2;
        else
            layer = (layer + 1) % 3;
        log("[L] Shift layer " + std::to_string(layer));
        return;
    }
    if (action.rfind("Keys:", 0) == 0 || action.rfind("M:", 0) == 0)
        return; // key presses and macros go to the simulator; the log line is their trace
    if (action.rfind("FSX:", 0) == 0 || action.rfind("Control:", 0) == 0) {
        // "FSX:_AP_MASTER:0" (stored form) or "Control:_65580:0": name or number, parameter.
        std::string body = action.substr(action.find(':') + 1);
        // Leading underscores and spaces are dropped, so "FSX:_AP_MASTER:0" leaves "AP_MASTER:0".
        while (!body.empty() && (body.front() == '_' || body.front() == ' '))
            body.erase(body.begin());
        // Without a colon, the whole body is the name and the parameter stays 0.
        const size_t c = body.rfind(':');
        const std::string name = mervo::text::trim(body.substr(0, c));
        long long param = 0;
        if (c != std::string::npos && !parseInt(mervo::text::trim(body.substr(c + 1)), param)) {
            logError("bad control parameter in " + action);
            return;
        }
        long long number = -1;
        if (action.rfind("Control:", 0) == 0) {
            if (!parseInt(name, number))
                number = -1;
        } else {
            number = controlNumber(name);
        }
        // controlNumber gives -1 for an unknown name, and a negative "Control:" number is refused
        // the same way.
        if (number < 0) {
            logError("unknown control in " + action);
            return;
        }
        control(static_cast<int32_t>(number), static_cast<int32_t>(param));
        return;
    }
    if (!L_) {
        logError("framework not loaded, cannot run " + action);
        return;
    }
    // A function caption: the function of that name in the module, its user file or a library.
    lua_getglobal(L_, action.c_str());
    if (!lua_isfunction(L_, -1)) {
        lua_pop(L_, 1);
        logError("function " + action + " does not exist");
        return;
    }
    budget = InstructionBudget;
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        logError(action + " failed: " +
                 std::string(lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "unknown error"));
        lua_pop(L_, 1);
    }
}

void Framework::tick() {
    if (!running_)
        return;
    const uint64_t now = nowMs();
    // Only entries whose due time has passed repeat, and each gets its next due time even when its
    // table has no action.
    for (auto& [key, due] : held_) {
        if (now < due)
            continue;
        due = now + RepeatMs;
        const size_t colon = key.rfind(':');
        const std::string device = key.substr(0, colon);
        const int n = std::atoi(key.c_str() + colon + 1);
        const int layer = shiftLayer(device);
        const std::string table = std::string(layer == 0   ? "JSTK"
                                              : layer == 1 ? "JSTK2"
                                                           : "JSTK3") +
                                  "rp";
        // Repeats use the "rp" table of the current layer; once one action has run, the other due
        // buttons wait for the next tick.
        if (auto action = lookupAction(table, device, n)) {
            runAction(*action, device, device + " #" + std::to_string(n) + " repeat");
            break; // the action may have changed held_
        }
    }
    if (watchPaused_)
        return;
    for (auto& [name, last] : reported_) {
        auto it = lvars_.find(name);
        if (it == lvars_.end())
            continue;
        // Written as !(==) so that the NaN stored when a watch was added counts as a change.
        if (!(last == it->second)) {
            last = it->second;
            log("[l]L:" + name + " = " + formatNumber(it->second) + "~");
        }
    }
    for (OffsetWatch& w : offsetWatches_) {
        auto v = readOffsetSpec(w.spec);
        // Comparing the optionals reports the first successful read after a watch is added; a spec
        // that stops reading is skipped and keeps its last value.
        if (v && v != w.last) {
            w.last = v;
            log("[o]Offset " + w.spec + " = " + *v + "~");
        }
    }
}

} // namespace standin

// FSUIPC's VRInsight support and the framework's panel handling: "vri CONTROL" is a control of
// the MCP Combo or the CDU. The framework looks its key up in the tables the loaded aircraft's
// MCP or CDU file defined, in the block's current mode, and runs the action found there.
#include "control.h"
#include "framework.h"
#include "standin.h"

#include "util/text.h"
#include "vri/vri_tables.h"

#include <array>
#include <lua.hpp>

namespace standin {
namespace {

namespace vri = mervo::vri;

// The mode each block shows (EFIS, MCP/FCU, USER), switched by the mode toggle actions.
std::array<int, 3> modes = {1, 1, 1};

std::string withoutBlanks(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t')
            r += c;
    return r;
}

int panelType(lua_State* L) {
    lua_getglobal(L, "VRI");
    int type = 0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "TYPE");
        if (lua_isinteger(L, -1))
            type = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return type;
}

// The string at table[key], when the table exists and holds one.
std::optional<std::string> lookup(lua_State* L, const std::string& table, const std::string& key) {
    lua_getglobal(L, table.c_str());
    std::optional<std::string> found;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, key.c_str());
        if (lua_type(L, -1) == LUA_TSTRING)
            found = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

std::string blockWord(int type, int block) {
    switch (block) {
    case vri::kEfis:
        return "EFIS";
    case vri::kMcp:
        return type == 3 ? "FCU" : "MCP";
    case vri::kUser:
        return "USER";
    default:
        return "RADIOS";
    }
}

// Where the framework finds a control: table and key; empty table when it is unknown.
struct Place {
    std::string table, key;
    int block = 0;
};

Place place(int type, const std::string& control) {
    const std::string packed = withoutBlanks(control);
    if (auto i = vri::cduKeyIndex(packed); i && *i != 0)
        return {"CDU2", packed, vri::kCdu};
    const size_t space = mervo::text::trim(control).find(' ');
    if (space == std::string::npos) {
        auto target = vri::buttonKey(type, packed);
        if (!target || target->kind != vri::KeyTarget::Slot)
            return {};
        const vri::SlotDef& d =
            vri::blockSlots(vri::familyOf(type), target->block)[size_t(target->slot)];
        const std::string key = d.keys[size_t(type - 1)];
        if (d.isKnob()) // a knob's pull, named as a button
            return {d.knob + std::to_string(modes[size_t(target->block - 1)]), key, target->block};
        if (target->block == vri::kRadios)
            return {"RADIOS", key, target->block};
        return {blockWord(type, target->block) + std::to_string(modes[size_t(target->block - 1)]),
                key, target->block};
    }
    // "SPD1 A +": a knob table (with or without its mode) and a knob key.
    std::string table = mervo::text::trim(control).substr(0, space);
    std::string base = table;
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back())))
        base.pop_back();
    const std::string key = withoutBlanks(control.substr(space));
    auto target = vri::knobKey(type, base, key);
    if (!target)
        return {};
    if (target->block == vri::kRadios)
        table = base + "1";
    else if (base == table)
        table = base + std::to_string(modes[size_t(target->block - 1)]);
    return {table, key, target->block};
}

// "EFIS MODE toggle" and its kin step the block's mode; mode 3 only when it is enabled.
bool modeToggle(Framework& fw, lua_State* L, int type, const std::string& action) {
    const std::string a = mervo::text::toUpper(action);
    int block = 0;
    if (a == "EFIS_MODE_TOGGLE")
        block = vri::kEfis;
    else if (a == "MCP_MODE_TOGGLE" || a == "FCU_MODE_TOGGLE")
        block = vri::kMcp;
    else if (a == "USER_MODE_TOGGLE")
        block = vri::kUser;
    if (block == 0)
        return false;
    int& mode = modes[size_t(block - 1)];
    mode = mode % 3 + 1;
    if (mode == 3) {
        lua_getglobal(L, (blockWord(type, block) + "3").c_str());
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "ENABLED");
            if (lua_isboolean(L, -1) && !lua_toboolean(L, -1))
                mode = 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    fw.log("[L] VRI " + blockWord(type, block) + " mode " + std::to_string(mode));
    return true;
}

int run(Standin& s, const ControlArgs& args, std::ostream& out) {
    if (args.empty()) {
        out << "usage: vri CONTROL\n";
        return 2;
    }
    std::string control;
    for (const std::string& a : args)
        control += (control.empty() ? "" : " ") + a;
    Framework& fw = s.framework();
    lua_State* L = fw.lua();
    if (!fw.running() || !L) {
        out << "the framework is not running\n";
        return 1;
    }
    const int type = panelType(L);
    const Place p = place(type, control);
    if (p.table.empty()) {
        fw.logError("VRI control " + control + " is not a control of panel type " +
                    std::to_string(type));
        out << "unknown control " << control << "\n";
        return 1;
    }
    const std::string what = "VRI " + control;
    const auto action = lookup(L, p.table, p.key);
    if (!action) {
        fw.log("[L] " + what + ": no action assigned");
        out << p.table << "[\"" << p.key << "\"]: no action assigned\n";
        return 0;
    }
    out << p.table << "[\"" << p.key << "\"] = " << *action << "\n";
    if (!modeToggle(fw, L, type, *action))
        fw.runAction(*action, "VRI", what);
    return 0;
}

const ControlCommandRegistrar reg({"vri", "vri CONTROL",
                                   "a VRInsight MCP or CDU control (\"FPV.\", \"SPD1 A +\", "
                                   "\"KEYA\"): runs the action the aircraft's file assigns",
                                   run});

} // namespace
} // namespace standin

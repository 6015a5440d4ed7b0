/*
 * Builds the VRInsight panel tables once, on first use, and answers every lookup from them.
 * build() fills the slots of each family's four blocks through the helpers boeing, airbus, radio
 * and knob. It then walks those slots in order to derive the family's knob list and, for each
 * panel type, the maps from an entry key to a block and a slot. Fixed extras follow: the IDENT and
 * ENABLED keys, the Boeing aliases and the 71 CDU keys. The public functions only read the
 * finished Tables, and heterogeneous lookup lets them search by string_view.
 */
#include "vri/vri_tables.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace mervo::vri {
namespace {

using Slots = std::vector<SlotDef>;

// Lookups by string_view without building a string for each key a reader meets.
struct TextHash {
    using is_transparent = void;
    // Hashes the characters as a string_view; std::hash gives a std::string with the same
    // characters the same value, so keys stored as strings are found by views.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Heterogeneous find needs is_transparent on both the hash and the equality (std::equal_to<>);
// without either, find(string_view) would not compile.
template <typename T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// A Boeing button: type-1 key, type-2 key, placeholder.
void boeing(Slots& s, std::string k1, std::string k2, std::string ph, std::string label) {
    // The empty type-3 key keeps the button off the Airbus type, since onType is false for an
    // empty key; for example "FPV" gets "FPV" on type 1, "FPV." on type 2 and the placeholder
    // "{FPV}".
    s.push_back({std::move(ph), {std::move(k1), std::move(k2), ""}, "", std::move(label)});
}
void airbus(Slots& s, std::string key, std::string ph) {
    std::string label = key;
    // Only the type-3 key is set, so the slot maps only into the Airbus key map; the label repeats
    // the key.
    s.push_back({std::move(ph), {"", "", std::move(key)}, "", std::move(label)});
}
// Both families' radio keys: the same on every type.
void radio(Slots& s, std::string key, std::string ph) {
    std::string label = key;
    // The same key on all three types; the family filter in build still sends Boeing radio slots
    // only to types 1 and 2 and Airbus ones only to type 3.
    s.push_back({std::move(ph), {key, key, key}, "", std::move(label)});
}
// The knob's slots from `first` to `last` of kKnobKeys, on the types in `types` (bit t-1).
void knob(Slots& s, const std::string& name, size_t first, size_t last, unsigned types) {
    // For first=0, last=5 and the name "MINS", this pushes six slots with the placeholders "{MINS
    // A SHOW}" through "{MINS PRESS}" and the keys "ASHOW" through "PRESS"; the range stops before
    // PULL, which is index 6.
    for (size_t i = first; i <= last; ++i) {
        SlotDef d;
        d.placeholder = "{" + name + " " + std::string(kKnobPlaceholderTails[i]) + "}";
        // A type whose bit is clear keeps an empty key, so the knob slot is absent on that type.
        for (int t = 0; t < 3; ++t)
            if (types & (1u << t))
                d.keys[size_t(t)] = std::string(kKnobKeys[i]);
        d.knob = name;
        d.label = name + " " + std::string(kKnobPlaceholderTails[i]);
        s.push_back(std::move(d));
    }
}
// Bit t-1 stands for panel type t: 0b011 covers types 1 and 2, and 0b100 covers type 3.
constexpr unsigned kBoeingTypes = 0b011, kType1 = 0b001, kAirbusType = 0b100;

struct Tables {
    // Indexed by [family][block-1]; each entry is one block's slots in index-row order.
    std::array<std::array<Slots, 4>, 2> blocks;
    std::array<std::vector<KnobDef>, 2> knobs;
    // Indexed by type-1; a key names a button slot, a knob's pull, or one of the IDENT and ENABLED
    // targets.
    std::array<TextMap<KeyTarget>, 3> buttonKeys; // by type 1..3
    // Keys are the knob base, then "|", then the knob key, for example "SPD|A+"; knobKey builds
    // the same form to look them up.
    std::array<TextMap<KeyTarget>, 3> knobKeys;   // base + "|" + key
    std::array<std::string, kCduEntries> cdu;
    TextMap<size_t> cduIndex;
};

void radios(Slots& r, bool airbus) {
    for (const char* g : {"COM", "NAV"}) {
        const std::string n = g, low = std::string(g);
        // For "COM" the first select key is "COM1Select" with the placeholder "{COMsel1}".
        radio(r, n + "1Select", "{" + low + "sel1}");
        radio(r, n + "2Select", "{" + low + "sel2}");
        radio(r, n + "1Swap", "{" + low + "swp1}");
        radio(r, n + "2Swap", "{" + low + "swp2}");
        radio(r, n + "sMode", "{" + low + "mode}");
    }
    radio(r, "ADF1Select", "{ADFsel1}");
    radio(r, "ADF2Select", "{ADFsel2}");
    radio(r, "ADFsMode", "{ADFmode}");
    radio(r, "DME1Select", "{DMEsel1}");
    radio(r, "DME2Select", "{DMEsel2}");
    radio(r, "DMEsMode", "{DMEmode}");
    radio(r, "XPNDSelect", "{XPNDsel1}");
    radio(r, "XPNDSwap", "{XPNDsel2}");
    radio(r, "XPNDMode", "{XPNDmode}");
    // The DME/CRS knob is missing on the original panel; FRE is on every type.
    knob(r, "DME", 1, 5, airbus ? kAirbusType : 0b010);
    knob(r, "FRE", 1, 5, airbus ? kAirbusType : kBoeingTypes);
    // Older radio keys: read into hidden slots, never written.
    for (const char* old : {"COM.", "NAV.", "ADF.", "DME.", "TRAN.", "TFR.", "STBY."})
        r.push_back({"", {old, old, old}, "", old});
}

Tables build() {
    Tables t;
    // Boeing (types 1 and 2).
    Slots& efis = t.blocks[0][0];
    for (const char* b : {"FPV", "MTR", "WX", "STA", "WPT", "ARPT", "DATA", "POS", "TERR"})
        boeing(efis, b, std::string(b) + ".", "{" + std::string(b) + "}", b);
    // On type 2, VOR1 and ADF1 share the base "VORL" and differ only by the "." or ":" ending.
    boeing(efis, "VOR1", "VORL.", "{VOR1}", "VOR1");
    boeing(efis, "ADF1", "VORL:", "{ADF1}", "ADF1");
    boeing(efis, "VOR2", "VORR.", "{VOR2}", "VOR2");
    boeing(efis, "ADF2", "VORR:", "{ADF2}", "ADF2");
    for (const char* k : {"MINS", "BARO", "CTR", "TFC"})
        knob(efis, k, 0, 5, kBoeingTypes);

    Slots& mcp = t.blocks[0][1];
    // Columns: the type-1 key, the type-2 key and the label; the placeholder is built from the
    // type-1 key.
    static const std::array<std::array<const char*, 3>, 24> mcpButtons = {{
        {"TOGA", "TO.", "TOGA 1"},
        {"TOGN", "GA.", "TOGA 2"},
        {"N1", "N1.", "N1"},
        {"SPD", "SPD.", "SPD"},
        {"FLCH", "FLCH.", "FLCH"},
        {"HDGSEL", "SEL.", "HDG SEL"},
        {"HDGHLD", "HHLD.", "HDG HOLD"},
        {"ALTHLD", "AHLD.", "ALT HOLD"},
        {"VSFPA", "VHLD.", "V/S FPA"},
        {"VNAV", "VNAV.", "VNAV"},
        {"LNAV", "LNAV.", "LNAV"},
        {"CMDA", "CMDA.", "CMD A"},
        {"CMDC", "CMDC.", "CMD C"},
        {"CMDB", "CMDB.", "CMD B"},
        {"LOC", "LOC.", "LOC"},
        {"CWSA", "CWSA.", "CWS A"},
        {"CWSB", "CWSB.", "CWS B"},
        {"APP", "APP.", "APP"},
        {"ATON", "AT.", "A/T on"},
        {"ATOFF", "AT:", "A/T off"},
        {"FDON", "FD.", "F/D on"},
        {"FDOFF", "FD:", "F/D off"},
        {"MSTON", "AP.", "master on"},
        {"MSTOFF", "AP:", "master off"},
    }};
    for (const auto& b : mcpButtons)
        boeing(mcp, b[0], b[1], "{" + std::string(b[0]) + "}", b[2]);
    knob(mcp, "CRS", 0, 5, kType1); // no CRS knob on the MCP2
    for (const char* k : {"SPD", "HDG", "ALT", "VVS"})
        knob(mcp, k, 0, 5, kBoeingTypes);

    Slots& user = t.blocks[0][2];
    // For i=1 this gives the type-1 key "0", the type-2 key "BTN1.", the placeholder "{1}" and the
    // label "BTN1", so slots 0 to 7 hold BTN1 to BTN8.
    for (int i = 1; i <= 8; ++i)
        boeing(user, std::to_string(i - 1), "BTN" + std::to_string(i) + ".",
               "{" + std::to_string(i) + "}", "BTN" + std::to_string(i));
    // With an empty type-1 key, LAMP exists only on type 2.
    boeing(user, "", "LAMP.", "{LAMP.}", "LAMP");
    radios(t.blocks[0][3], false);

    // Airbus (type 3).
    Slots& aefis = t.blocks[1][0];
    airbus(aefis, "InHg.", "{InHg.}");
    airbus(aefis, "hPa.", "{hPa .}");
    // Pads the name before its dot to four characters: "FD." becomes "{FD  .}" and "ARPT." becomes
    // "{ARPT.}".
    for (const char* b : {"FD.", "ILS.", "CSTR.", "WPT.", "VORD.", "NDB.", "ARPT."}) {
        std::string ph = b;
        ph.pop_back();
        ph.resize(4, ' ');
        airbus(aefis, b, "{" + ph + ".}");
    }
    for (const char* b : {"ADF1.", "ADF1:", "VOR1.", "VOR1:", "ADF2.", "ADF2:", "VOR2.", "VOR2:"})
        airbus(aefis, b, "{" + std::string(b) + "}");
    for (const char* k : {"BARO", "NDM", "NDR"})
        knob(aefis, k, 0, 5, kAirbusType);

    Slots& fcu = t.blocks[1][1];
    for (const char* b :
         {"MACH.", "LOC.", "TRK.", "AP1.", "AP2.", "ATHR.", "EXPD.", "MTR.", "APPR."}) {
        std::string ph = b;
        ph.pop_back();
        ph.resize(4, ' ');
        airbus(fcu, b, "{" + ph + ".}");
    }
    for (const char* k : {"SPD", "HDG", "ALT", "VVS"})
        knob(fcu, k, 0, 6, kAirbusType);

    Slots& auser = t.blocks[1][2];
    // BTN1. to BTN8. fill slots 0 to 7 and USR1. to USR8. fill slots 8 to 15; the Airbus mode
    // switchers rely on BTN1 to BTN3 being slots 0 to 2.
    for (const char* p : {"BTN", "USR"})
        for (int i = 1; i <= 8; ++i) {
            const std::string k = p + std::to_string(i) + ".";
            airbus(auser, k, "{" + k + "}");
        }
    airbus(auser, "LAMP.", "{LAMP.}");
    radios(t.blocks[1][3], true);

    // Knob tables and key maps.
    for (int f = 0; f < 2; ++f)
        for (int b = 0; b < 4; ++b) {
            const Slots& slots = t.blocks[size_t(f)][size_t(b)];
            for (size_t i = 0; i < slots.size(); ++i) {
                const SlotDef& d = slots[i];
                // A knob's slots are pushed one after another, so the first slot of each run adds
                // that knob once, with its block number counted from 1.
                if (d.isKnob() && (i == 0 || slots[i - 1].knob != d.knob))
                    t.knobs[size_t(f)].push_back({d.knob, b + 1});
                for (int type = 1; type <= 3; ++type) {
                    // Types 1 and 2 belong to family 0 and type 3 to family 1, so each slot enters
                    // only the maps of its own family's types that have a key for it.
                    if (familyOf(type) != Family(f) || !d.onType(type))
                        continue;
                    const KeyTarget target{KeyTarget::Slot, b + 1, int(i)};
                    const std::string& key = d.keys[size_t(type - 1)];
                    if (d.isKnob()) {
                        t.knobKeys[size_t(type - 1)][d.knob + "|" + key] = target;
                        // For example the FCU's SPD PULL slot is also found under the button key
                        // "SPDpull" on type 3.
                        if (key == "PULL") // the pulls are also readable as button keys
                            t.buttonKeys[size_t(type - 1)][d.knob + "pull"] = target;
                    } else {
                        // When two slots share a key on one type, the later slot in block order
                        // replaces the earlier one.
                        t.buttonKeys[size_t(type - 1)][key] = target;
                    }
                }
            }
        }
    // IDENT and ENABLED go into every type's map, whatever the blocks contain.
    for (auto& keys : t.buttonKeys) {
        keys["IDENT"] = {KeyTarget::Ident, 0, 0};
        keys["ENABLED"] = {KeyTarget::Enabled, 0, 0};
    }
    // Older spellings of the Boeing switch keys.
    static const std::array<std::array<const char*, 2>, 8> aliases = {{{"ATUP", "ATON"},
                                                                       {"ATDN", "ATOFF"},
                                                                       {"FDUP", "FDON"},
                                                                       {"FDDN", "FDOFF"},
                                                                       {"MASTERUP", "MSTON"},
                                                                       {"MASTER UP", "MSTON"},
                                                                       {"MASTERDN", "MSTOFF"},
                                                                       {"MASTER DN", "MSTOFF"}}};
    // Each alias copies the type-1 target of its canonical key, for example "ATUP" gets the target
    // of "ATON".
    for (const auto& a : aliases)
        t.buttonKeys[0][a[0]] = t.buttonKeys[0][a[1]];
    for (const auto& a : aliases) {
        // On the MCP2 the alias reaches the same slot under its own key.
        const KeyTarget target = t.buttonKeys[0][a[1]];
        t.buttonKeys[1][a[0]] = target;
    }

    // The entries add up to 1 + 12 + 16 + 9 + 3 + 26 + 4 = 71, which must stay equal to
    // kCduEntries for every t.cdu[n++] to land inside the array. Indexes follow from the order:
    // IDENT is 0, LSKL1 is 1, KEYA is 41 and KEYCLR is 70.
    size_t n = 0;
    t.cdu[n++] = "IDENT";
    for (const char* side : {"LSKL", "LSKR"})
        for (int i = 1; i <= 6; ++i)
            t.cdu[n++] = side + std::to_string(i);
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= (row <= 2 ? 6 : 2); ++col)
            t.cdu[n++] = "FUN" + std::to_string(row) + std::to_string(col);
    for (int i = 1; i <= 9; ++i)
        t.cdu[n++] = "KEY" + std::to_string(i);
    for (const char* k : {"KEY.", "KEY0", "KEY+"})
        t.cdu[n++] = k;
    for (char c = 'A'; c <= 'Z'; ++c)
        t.cdu[n++] = std::string("KEY") + c;
    for (const char* k : {"KEYSP", "KEYDEL", "KEYSL", "KEYCLR"})
        t.cdu[n++] = k;
    for (size_t i = 0; i < t.cdu.size(); ++i)
        t.cduIndex[t.cdu[i]] = i;
    return t;
}

const Tables& tables() {
    // The local static is built on the first call; C++ runs its initialisation once, even when the
    // first calls come from several threads.
    static const Tables t = build();
    return t;
}

} // namespace

const std::vector<SlotDef>& blockSlots(Family family, int block) {
    // The block must be 1 to 4, since it is used as an array index after subtracting 1.
    return tables().blocks[size_t(family)][size_t(block - 1)];
}

const std::array<ModeSwitcher, 3>& modeSwitchers(Family family) {
    // The slot numbers are indexes in the USER block: Boeing 5 to 7 are BTN6 to BTN8, and Airbus 0
    // to 2 are BTN1. to BTN3.
    static const std::array<std::array<ModeSwitcher, 3>, 2> switchers = {{
        {{{5, "EFIS MODE toggle"}, {6, "MCP MODE toggle"}, {7, "USER MODE toggle"}}},
        {{{0, "EFIS MODE toggle"}, {1, "FCU MODE toggle"}, {2, "USER MODE toggle"}}},
    }};
    return switchers[size_t(family)];
}

const std::vector<KnobDef>& knobs(Family family) {
    return tables().knobs[size_t(family)];
}

std::optional<KeyTarget> buttonKey(int type, std::string_view key) {
    // Type 0 and any type outside 1 to 3 find nothing, instead of indexing past the three maps.
    if (!isPanelType(type))
        return std::nullopt;
    const auto& keys = tables().buttonKeys[size_t(type - 1)];
    auto it = keys.find(key);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

std::optional<KeyTarget> knobKey(int type, std::string_view table, std::string_view key) {
    if (!isPanelType(type))
        return std::nullopt;
    const auto& keys = tables().knobKeys[size_t(type - 1)];
    // Joins the two parts on the stack so that a lookup needs no heap string; "SPD" and "A+"
    // become "SPD|A+".
    char buf[32];
    // A joined key longer than 32 characters finds nothing.
    if (table.size() + key.size() + 1 > sizeof buf)
        return std::nullopt;
    std::copy(table.begin(), table.end(), buf);
    buf[table.size()] = '|';
    std::copy(key.begin(), key.end(), buf + table.size() + 1);
    auto it = keys.find(std::string_view(buf, table.size() + key.size() + 1));
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

const std::array<std::string, kCduEntries>& cduKeys() {
    return tables().cdu;
}

std::optional<size_t> cduKeyIndex(std::string_view key) {
    const auto& index = tables().cduIndex;
    // An unknown key gives nullopt; "IDENT" gives 0.
    auto it = index.find(key);
    if (it == index.end())
        return std::nullopt;
    return it->second;
}

} // namespace mervo::vri

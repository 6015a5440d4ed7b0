// What a VRInsight panel file assigns, as the framework's Lua sees it: "TABLE.KEY=value" for
// every entry that is neither "empty", an empty ident nor a mode-3 switch that is on. A new
// file holds its mode switchers and nothing else.
#pragma once

#include "support/real_lua.h"

#include <filesystem>
#include <set>
#include <string>

namespace mervo::test {

struct PanelEntries {
    std::string error; // "" when the file ran
    std::set<std::string> assigned;
};

inline PanelEntries panelEntries(const std::filesystem::path& file) {
    RealLua lua;
    PanelEntries out;
    out.error = lua.run("BEFORE = {} for k in pairs(_G) do BEFORE[k] = true end");
    if (out.error.empty())
        out.error = lua.runFile(file);
    if (out.error.empty())
        out.error = lua.run(R"(
            local out = {}
            for name, t in pairs(_G) do
                if not BEFORE[name] and name ~= "BEFORE" and type(t) == "table" then
                    for k, v in pairs(t) do
                        if not (v == "empty" or (k == "IDENT" and v == "") or
                                (k == "ENABLED" and v == true)) then
                            out[#out + 1] = name .. "." .. tostring(k) .. "=" .. tostring(v)
                        end
                    end
                end
            end
            FOUND = table.concat(out, "\n"))");
    if (!out.error.empty())
        return out;
    const std::string text = lua.string({"FOUND"}).value_or("");
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        out.assigned.insert(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return out;
}

} // namespace mervo::test

// Picture buttons: which picture a look operation shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mervo {

enum class LookOp {
    Hover,
    HoverOut,
    Press,
    Release,
    Active,
    Inactive,
    Enable,
    Disable,
    Choose,
    Unchoose,
    BlockHover,
    BlockHoverOut
};

struct PictureButtonState {
    bool enabled = true;
    bool chosen = false;
};

// The name used in the operation's log lines ("ifaceButtonHover", ...).
std::string_view lookOpName(LookOp op);

// Applies `op` to `state` and returns the picture suffix to show ("_hover.png", ...), or
// nullopt when the operation does not apply in this state.
std::optional<std::string> applyLook(LookOp op, PictureButtonState& state);

// Picture base name of a panel block button: on MCP type 2 the first "efis_mcp" becomes
// "efis_mcp2" and the first "user_mcp" becomes "user_mcp2".
std::string blockPictureName(std::string name, int mcpType);

} // namespace mervo

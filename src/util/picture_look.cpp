/*
 * Maps each look operation to its log name and to the picture suffix a picture button shows,
 * updating the button's enabled and chosen flags as it goes. applyLook is the only function here
 * that changes PictureButtonState. blockPictureName adjusts the base name that the suffix is
 * appended to.
 */
#include "util/picture_look.h"

namespace mervo {

// Every enumerator has a case, so the empty string is reached only for a value outside the
// enumeration.
std::string_view lookOpName(LookOp op) {
    switch (op) {
    case LookOp::Hover:
        return "ifaceButtonHover";
    case LookOp::HoverOut:
        return "ifaceButtonHoverOut";
    case LookOp::Press:
        return "ifaceButtonPress";
    case LookOp::Release:
        return "ifaceButtonRelease";
    case LookOp::Active:
        return "ifaceButtonActive";
    case LookOp::Inactive:
        return "ifaceButtonInactive";
    case LookOp::Enable:
        return "ifaceButtonEnable";
    case LookOp::Disable:
        return "ifaceButtonDisable";
    case LookOp::Choose:
        return "ifaceSwitchChoose";
    case LookOp::Unchoose:
        return "ifaceSwitchUnChoose";
    case LookOp::BlockHover:
        return "ifaceBlockHover";
    case LookOp::BlockHoverOut:
        return "ifaceBlockHoverOut";
    }
    return "";
}

// Most operations return nullopt on a disabled button, so the caller keeps the old picture. Enable
// and Disable return nullopt when the state already matches, so a repeated call changes nothing.
// The two block operations ignore the state.
std::optional<std::string> applyLook(LookOp op, PictureButtonState& s) {
    switch (op) {
    case LookOp::Hover:
        if (!s.enabled)
            return std::nullopt;
        return s.chosen ? "_dis.png" : "_hover.png";
    case LookOp::HoverOut:
        if (!s.enabled)
            return std::nullopt;
        return s.chosen ? "_active.png" : "_inact.png";
    case LookOp::Press:
    case LookOp::Active:
        if (!s.enabled)
            return std::nullopt;
        return "_active.png";
    case LookOp::Release:
        if (!s.enabled)
            return std::nullopt;
        return "_hover.png";
    case LookOp::Inactive:
        if (!s.enabled)
            return std::nullopt;
        return "_inact.png";
    // Shows the inactive picture even when chosen is still set.
    case LookOp::Enable:
        if (s.enabled)
            return std::nullopt;
        s.enabled = true;
        return "_inact.png";
    case LookOp::Disable:
        if (!s.enabled)
            return std::nullopt;
        s.enabled = false;
        return "_dis.png";
    case LookOp::Choose:
        if (!s.enabled || s.chosen)
            return std::nullopt;
        s.chosen = true;
        return "_active.png";
    // Applies in every state, even on a disabled button, and always returns a picture.
    case LookOp::Unchoose:
        s.chosen = false;
        return "_inact.png";
    case LookOp::BlockHover:
        return "_hover.png";
    case LookOp::BlockHoverOut:
        return "_inact.png";
    }
    return std::nullopt;
}

// Example: "efis_mcp_hdg" with mcpType 2 finds "efis_mcp" at 0, so end is 8, giving "efis_mcp" +
// "2" + "_hdg" = "efis_mcp2_hdg". Each pattern is changed only at its first occurrence.
std::string blockPictureName(std::string name, int mcpType) {
    if (mcpType != 2)
        return name;
    for (std::string_view from : {"efis_mcp", "user_mcp"}) {
        const auto pos = name.find(from);
        if (pos != std::string::npos) {
            // Rebuilt rather than inserted in place: GCC 12 warns (-Wrestrict) on the insert.
            const size_t end = pos + from.size();
            name = name.substr(0, end) + "2" + name.substr(end);
        }
    }
    return name;
}

} // namespace mervo

// The Console's stored settings: its window keys and FSUIPC's logging options.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mervo {

class IniStore;

// Section Windows. Sizes are the outer window size, frame included.
struct ConsoleWindowKeys {
    int top = 0;
    int left = 0;
    int width = 675;
    int height = 5000;
    bool open = false;    // wanted open
    bool watches = false; // watches panel shown
    bool panel = false;   // bottom panel shown

    static ConsoleWindowKeys load(const IniStore& ini);
    void save(IniStore& ini) const;
};

// The four FSUIPC logging check boxes (section Logging).
enum class FsuipcLogOption { IpcWrites, Controls, Vri, FullControl };

struct FsuipcLogOptionInfo {
    FsuipcLogOption option;
    std::string_view caption;
    std::string_view key;
    std::string_view setCommand; // empty: the box only changes the Console's own format
    std::string_view clearCommand;
};

inline constexpr std::array<FsuipcLogOptionInfo, 4> kFsuipcLogOptions = {{
    {FsuipcLogOption::IpcWrites, "Log IPC writes", "IPCwrites", "LG:S:2", "LG:C:2"},
    {FsuipcLogOption::Controls, "Log FSX controls", "IPCcontrols", "LG:S:10", "LG:C:10"},
    {FsuipcLogOption::Vri, "Log VRi events", "IPCvri", "LG:S:6", "LG:C:6"},
    {FsuipcLogOption::FullControl, "Full Control Log", "FullControl", "", ""},
}};

// Stores the box's key and sends its command (dropped by the link while not connected).
void applyFsuipcLogOption(IniStore* ini, FsuipcLogOption option, bool on);

} // namespace mervo

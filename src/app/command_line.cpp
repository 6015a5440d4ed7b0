#include "app/command_line.h"

#include "app/version.h"
#include "settings/config_files.h"

#include <iostream>

namespace mervo {

std::optional<int> runCommandLineTool(const std::vector<std::string>& args) {
    if (args.empty())
        return std::nullopt;
    const std::string& cmd = args[0];
    if (cmd == "--version") {
        std::cout << programVersion().longText() << "\n";
        return 0;
    }
    if (cmd == "--check-install")
        return runCheckInstall(std::filesystem::current_path());
    return std::nullopt;
}

} // namespace mervo

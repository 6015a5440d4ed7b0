#include "app/command_line.h"

#include "console/console_tool.h"
#include "hid/hid_controller.h"
#include "hid/hid_listing.h"
#include "link/sim_link.h"
#include "modules/list_functions_tool.h"
#include "settings/config_files.h"
#include "state/version.h"

#include <filesystem>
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
    if (cmd == "--hid-list")
        return hid::runHidList(hid::createHidController().get(), std::filesystem::current_path(),
                               std::cout, std::cerr);
    if (cmd == "--check-install")
        return runCheckInstall(std::filesystem::current_path());
    if (cmd == "--send") {
        if (args.size() != 2) {
            std::cerr << "usage: mervo --send \"<command>\"\n";
            return 1;
        }
        return runSendCommand(args[1]);
    }
    if (cmd == "--console")
        return runConsoleTool(args, std::cout, std::cerr);
    if (cmd == "--list-functions")
        return runListFunctionsTool(args, std::filesystem::current_path(), std::cout, std::cerr);
    return std::nullopt;
}

} // namespace mervo

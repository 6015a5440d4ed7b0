/*
 * Runs the --list-functions command: it checks the arguments, resolves the module name from the
 * selector text, and refuses the fallback module and a module without an actions.lua file. It then
 * writes the listing with dialogs turned off and prints the written path to out.
 */
#include "modules/list_functions_tool.h"

#include "modules/module_files.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/text.h"

namespace mervo {

int runListFunctionsTool(const std::vector<std::string>& args,
                         const std::filesystem::path& mainFolder, std::ostream& out,
                         std::ostream& err) {
    // Exactly one argument after args[0] is accepted, and it must not be blank. Any other shape is
    // a usage error with exit code 2.
    if (args.size() != 2 || text::trim(args[1]).empty()) {
        err << "Usage: mervo --list-functions \"<module>\"\n";
        return 2;
    }
    const Folders f = Folders::build(mainFolder);
    const std::string module = moduleNameFromSelectorText(args[1]);
    if (module == kFallbackModule) {
        err << "mervo: no functions listing for the fallback module \"" << kFallbackModule
            << "\"\n";
        return 1;
    }
    const ModulePaths p = modulePaths(f, module);
    std::error_code ec;
    // A missing file, a folder in its place, or an error while checking all end here with exit
    // code 1.
    if (!std::filesystem::is_regular_file(p.actions, ec)) {
        err << "mervo: module \"" << module << "\" has no actions.lua in "
            << text::pathToUtf8(p.folder) << "\n";
        return 1;
    }
    // false keeps writeFunctionsList silent: it shows no warning or confirmation, and an existing
    // listing is overwritten.
    auto written = writeFunctionsList(f, module, false);
    if (!written) {
        err << "mervo: could not write " << text::pathToUtf8(p.functionsList) << "\n";
        return 1;
    }
    out << text::pathToUtf8(*written) << "\n";
    return 0;
}

} // namespace mervo

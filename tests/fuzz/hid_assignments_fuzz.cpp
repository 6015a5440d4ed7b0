// A module's joystick file ("config-hid.lua" of an aircraft module) read against a fixed
// registry: any file loads, what is written runs in Lua after the registry, and reading it
// back writes the same text again.
#include "hid_files_support.h"

using namespace mervo;
using namespace mervo::hid;

namespace {

// Three devices, one with characters a file has to escape.
constexpr std::string_view kRegistry =
    "J={}\r\nJ[0]=3\r\n"
    "J[1]={}\r\nJ[1][1]=\"06A3075C0\"\r\nJ[1][2]=\"Saitek X52\"\r\nJ[1][3]=\"2\"\r\n"
    "J[1][4]=\"1\"\r\nJ[1][5]=\"39\"\r\nJ[1][6]=\"10\"\r\nJ[1][7]=\"3\"\r\nJ[1][8]=\"NoSerNum\"\r\n"
    "J[2]={}\r\nJ[2][1]=\"044F04090\"\r\nJ[2][2]=\"Yoke\"\r\nJ[2][3]=\"2\"\r\n"
    "J[2][4]=\"1\"\r\nJ[2][5]=\"20\"\r\nJ[2][6]=\"5\"\r\nJ[2][7]=\"1\"\r\nJ[2][8]=\"A1B2\"\r\n"
    "J[3]={}\r\nJ[3][1]=\"Pad \\\"#3\\\" {}\"\r\nJ[3][2]=\"Pad\\\\3\"\r\nJ[3][3]=\"2\"\r\n"
    "J[3][4]=\"1\"\r\nJ[3][5]=\"12\"\r\nJ[3][6]=\"2\"\r\nJ[3][7]=\"1\"\r\nJ[3][8]=\"\"\r\n";

void loadRegistry(HidConfig& config) {
    fuzz::writeBytes(config.paths.registryFile, kRegistry);
    config.hidSysConfigLoad();
    if (config.registry.count != 3)
        fuzz::fail("the fixed registry did not load");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidConfig config;
    fuzz::pointAtScratch(config);
    loadRegistry(config);
    const auto file = fuzz::scratchFolder() / "module.lua";
    fuzz::writeBytes(file, fuzz::asText(data, size));
    FUZZ_CHECK(config.readAssignmentFile(file, config.current), "the file is there");
    const std::string written = config.assignmentText();
    std::string error = fuzz::runInLua(config.registryText() + written);
    FUZZ_CHECK(error.empty(), written + "\n" + error);

    fuzz::writeBytes(file, written);
    FUZZ_CHECK(config.readAssignmentFile(file, config.current), "the file is there");
    const std::string again = config.assignmentText();
    FUZZ_CHECK(fuzz::withoutFirstLine(again) == fuzz::withoutFirstLine(written),
               written + "\n----\n" + again);
    return 0;
}

// The Windows journeys: mervo.exe under Wine (and Xvfb), driven through its probe against the
// Windows test server, which plays FSUIPC with its log and the framework's mailbox; the files
// it leaves are read and loaded in Lua from Linux, as in the Linux journeys.
#pragma once

#include "journeys/journey.h"

namespace mervo::journey {

// The path as Wine's programs see it, on the drive that maps the Linux root.
std::string winPath(const fs::path& path);

// The Windows test server serving the demo copy, with the demo's devices plugged.
class WinServer {
public:
    explicit WinServer(const DemoCopy& demo) : demo_(demo) {}
    ~WinServer() { stop(); }
    // Starts it with `aircraft` (relative to the simulator folder) loaded and the framework
    // started, and waits until the framework's start is in FSUIPC's log.
    bool start(const fs::path& aircraft, const std::vector<std::string>& panels = {});
    void stop();

private:
    const DemoCopy& demo_;
    ChildProcess process_;
};

class WinJourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts mervo.exe and waits for its start-up; fails the journey when it does not come up.
    Mervo& startMervo(const std::string& label);
    // "mervo.exe FILE" started beside the running copy: its exit code.
    std::optional<int> runSecondCopy(const fs::path& file);

    std::unique_ptr<DemoCopy> demo;
    std::unique_ptr<WinServer> server;
    std::vector<std::unique_ptr<Mervo>> copies;
};

} // namespace mervo::journey

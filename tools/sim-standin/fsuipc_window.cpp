// The simulator closing and starting again while the devices stay plugged: FSUIPC's window
// goes away (its clients are cut off) and comes back with the framework starting afresh.
#include "control.h"
#include "framework.h"
#include "standin.h"

namespace standin {
namespace {

int fsuipcWindow(Standin& s, const ControlArgs& a, std::ostream& out) {
    if (a.size() != 1 || (a[0] != "off" && a[0] != "on")) {
        out << "usage: fsuipc off|on\n";
        return 2;
    }
    if (a[0] == "off") {
        s.framework().stop();
        s.ipc().stop();
        out << "FSUIPC window closed\n";
        return 0;
    }
    std::string error;
    if (!s.ipc().start(s.endpointDir(), &error)) {
        out << "cannot open FSUIPC's window: " << error << "\n";
        return 1;
    }
    if (s.options().framework)
        s.framework().start();
    out << "FSUIPC window open\n";
    return 0;
}

ControlCommandRegistrar reg({"fsuipc", "fsuipc off|on",
                             "closes FSUIPC's window (the simulator shut down; virtual devices "
                             "stay) or opens it again with a fresh framework start",
                             fsuipcWindow});

} // namespace
} // namespace standin

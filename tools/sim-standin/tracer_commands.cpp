// Scenario commands for the tracer: change an LVar as the aircraft would, so that a watch the
// framework runs reports it in FSUIPC's log.
#include "control.h"
#include "framework.h"
#include "standin.h"

#include <cmath>
#include <cstdlib>

namespace standin {
namespace {

int setLvarCommand(Standin& s, const ControlArgs& a, std::ostream& out) {
    if (a.size() != 2) {
        out << "usage: lvar NAME VALUE\n";
        return 2;
    }
    std::string name = a[0];
    if (name.size() > 2 && (name[0] == 'L' || name[0] == 'l') && name[1] == ':')
        name = name.substr(2);
    if (name.empty()) {
        out << "an LVar needs a name\n";
        return 2;
    }
    char* end = nullptr;
    const double v = std::strtod(a[1].c_str(), &end);
    if (a[1].empty() || *end != 0 || !std::isfinite(v)) {
        out << "value must be a number\n";
        return 2;
    }
    s.framework().setLvar(name, v);
    return 0;
}

const ControlCommandRegistrar lvar({"lvar", "lvar NAME VALUE",
                                    "sets an LVar of the aircraft (a new name adds it)",
                                    setLvarCommand});

} // namespace
} // namespace standin

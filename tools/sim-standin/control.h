// Scenario control of a running stand-in: a second invocation ("sim-standin set 0x3124 1 45")
// sends its arguments over the control socket and prints what the running one answers.
// Commands live in a registry, so a subsystem adds its own from its own file:
//
//   static ControlCommandRegistrar reg({"hid", "hid SUBCOMMAND ...", "virtual devices",
//       [](Standin& s, const ControlArgs& args, std::ostream& out) { ...; return 0; }});
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace standin {

class Standin;
using ControlArgs = std::vector<std::string>; // the words after the command name

struct ControlCommand {
    std::string name;
    std::string usage; // one line, e.g. "set OFFSET SIZE VALUE"
    std::string help;  // what it does, one line
    // Runs on the stand-in's loop thread; the return value is the second invocation's
    // exit code, and what it writes to `out` is printed there.
    std::function<int(Standin&, const ControlArgs&, std::ostream& out)> run;
};

void registerControlCommand(ControlCommand command);
const ControlCommand* findControlCommand(const std::string& name);
std::vector<const ControlCommand*> controlCommands(); // sorted by name

struct ControlCommandRegistrar {
    explicit ControlCommandRegistrar(ControlCommand command) {
        registerControlCommand(std::move(command));
    }
};

// Runs one command line on the running stand-in (the caller's side).
int sendControlCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

// Decodes one request and runs it (the stand-in's side). The reply is the exit code byte
// followed by the output text.
std::vector<uint8_t> runControlRequest(Standin& standin, const std::string& request);

// Parses decimal or 0x-hexadecimal unsigned numbers.
bool parseNumber(const std::string& text, unsigned long long& value);

} // namespace standin

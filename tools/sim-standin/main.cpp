// sim-standin: plays FSUIPC, the simulator and the framework for MERVO.
#include "control.h"
#include "standin.h"

#include "link/ipc_endpoint.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The Standin being served, so the signal handler can stop it. It is null before the start
// succeeds and after run returns.
standin::Standin* running = nullptr;

void onSignal(int) {
    if (running)
        running->stop();
}

void usage(std::ostream& out) {
    out << "usage:\n"
           "  sim-standin [run] --folder DIR [--sim-root DIR] [options]   serve until stopped\n"
           "  sim-standin [--endpoint DIR] COMMAND [ARGS...]              control a running one\n"
           "\n"
           "options of run:\n"
           "  --folder DIR          FSUIPC's folder (its log is written there)\n"
           "  --sim-root DIR        the simulator's folder (0x3E00, aircraft search)\n"
           "  --aircraft PATH       aircraft loaded at start (default: the first one found)\n"
           "  --endpoint DIR        endpoint folder (default: $"
        << mervo::IpcEndpointEnv
        << ")\n"
           "  --fsuipc-version N    value at 0x3304 (default 0x60090000, FSUIPC 6.0.9)\n"
           "  --fsuipc4             play FSUIPC 4.974 in a 32-bit Prepar3D\n"
           "  --sim N               simulator number, low half of 0x3308 (default 12)\n"
           "  --pattern N           check pattern, high half of 0x3308 (default 0xFADE)\n"
           "  --build N             build byte at 0x3124 (default 52)\n"
           "  --fs98                answer as an \"FS98MAIN\" window only\n"
           "  --hung                take requests but never answer\n"
           "  --answer N            answer every request with N instead of 1\n"
           "  --no-framework        do not start the framework\n"
           "  --restart-fails       the first \"Lua mervo\" fails as a broken restart does\n"
           "\n"
           "commands (offsets and values in decimal or 0x...):\n";
    // Each usage is padded to 38 columns so the help texts line up; a usage that is longer gets
    // two spaces instead.
    for (const standin::ControlCommand* c : standin::controlCommands()) {
        std::string u = "  " + c->usage;
        if (u.size() < 38)
            u.resize(38, ' ');
        else
            u += "  ";
        out << u << c->help << "\n";
    }
}

int runServer(const std::vector<std::string>& args) {
    standin::StandinOptions o;
    // Reads the value after the option args[i] through parseNumber and moves i past it. It fails
    // with a message when the value is missing or not a number.
    auto number = [&](size_t& i, unsigned long long& v) {
        if (i + 1 >= args.size() || !standin::parseNumber(args[i + 1], v)) {
            std::cerr << "sim-standin: " << args[i] << " needs a number\n";
            return false;
        }
        ++i;
        return true;
    };
    bool simGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        unsigned long long v = 0;
        // Works the same way for text values; it is declared inside the loop because it captures
        // the current option a as well as the index.
        auto text = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                std::cerr << "sim-standin: " << a << " needs a value\n";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string t;
        if (a == "run") {
            continue;
        } else if (a == "--folder") {
            if (!text(t))
                return 2;
            o.folder = t;
        } else if (a == "--sim-root") {
            if (!text(t))
                return 2;
            o.simRoot = t;
        } else if (a == "--aircraft") {
            if (!text(o.aircraft))
                return 2;
        } else if (a == "--endpoint") {
            if (!text(t))
                return 2;
            // The environment variable is also set, so code that takes the endpoint folder from it
            // sees the same folder.
            o.endpointDir = t;
            ::setenv(mervo::IpcEndpointEnv, t.c_str(), 1);
        } else if (a == "--fsuipc-version") {
            if (!number(i, v))
                return 2;
            o.ipc.identity.fsuipcVersion = static_cast<uint32_t>(v);
        } else if (a == "--fsuipc4") {
            // simNumber is set to 10 only if --sim has not been seen yet; a later --sim overwrites
            // it, so --sim wins in either order.
            o.ipc.identity.fsuipcVersion = 0x49740000;
            if (!simGiven)
                o.ipc.identity.simNumber = 10;
        } else if (a == "--sim") {
            if (!number(i, v))
                return 2;
            o.ipc.identity.simNumber = static_cast<uint16_t>(v);
            simGiven = true;
        } else if (a == "--pattern") {
            if (!number(i, v))
                return 2;
            o.ipc.identity.checkPattern = static_cast<uint16_t>(v);
        } else if (a == "--build") {
            if (!number(i, v))
                return 2;
            o.ipc.identity.buildByte = static_cast<uint8_t>(v);
        } else if (a == "--fs98") {
            o.ipc.windowClass = "FS98MAIN";
        } else if (a == "--hung") {
            o.ipc.hung = true;
        } else if (a == "--answer") {
            if (!number(i, v))
                return 2;
            o.ipc.answer = static_cast<uint32_t>(v);
        } else if (a == "--no-framework") {
            o.framework = false;
        } else if (a == "--restart-fails") {
            o.restartFails = true;
        } else {
            std::cerr << "sim-standin: unknown option " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    // --folder is the only option that must be given.
    if (o.folder.empty()) {
        std::cerr << "sim-standin: --folder is required\n";
        return 2;
    }
    std::error_code ec;
    // On failure absolute returns an empty path, which the is_directory check below rejects.
    o.folder = std::filesystem::absolute(o.folder, ec);
    if (!o.simRoot.empty())
        o.simRoot = std::filesystem::absolute(o.simRoot, ec);
    if (!std::filesystem::is_directory(o.folder)) {
        std::cerr << "sim-standin: no such folder: " << o.folder.string() << "\n";
        return 2;
    }

    standin::Standin s(o);
    std::string error;
    if (!s.start(&error)) {
        std::cerr << "sim-standin: " << error << "\n";
        return 1;
    }
    running = &s;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, a write to a peer that has gone away fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "sim-standin: serving at " << s.ipc().socketPath().string() << ", log "
              << s.log().path().string() << std::endl;
    s.run();
    running = nullptr;
    std::cout << "sim-standin: stopped" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // With no arguments the usage goes to stderr and the exit code is 2; an explicit request for
    // help prints it to stdout and returns 0.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    // "--endpoint DIR COMMAND ..." talks to the stand-in serving there.
    if (args.size() >= 3 && args[0] == "--endpoint" && standin::findControlCommand(args[2])) {
        ::setenv(mervo::IpcEndpointEnv, args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    // A first word of "run" or any option starts a server. "--endpoint DIR" followed by something
    // that is not a command also lands here, and --endpoint is then parsed as an option of run.
    if (args[0] == "run" || args[0].rfind("--", 0) == 0)
        return runServer(args);
    if (!standin::findControlCommand(args[0])) {
        std::cerr << "sim-standin: unknown command " << args[0] << "\n";
        usage(std::cerr);
        return 2;
    }
    return standin::sendControlCommand(args, std::cout, std::cerr);
}

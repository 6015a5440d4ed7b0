#include "control.h"

#include "link/ipc_endpoint.h"
#include "link/local_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>

namespace standin {

namespace {

// A function-local static is built on first call, so registrars in other files' static
// initialisers find it ready whatever order those files initialise in.
std::map<std::string, ControlCommand>& registry() {
    static std::map<std::string, ControlCommand> commands;
    return commands;
}

constexpr size_t MaxRequest = 64 * 1024;
constexpr size_t MaxReply = 1024 * 1024;

} // namespace

void registerControlCommand(ControlCommand command) {
    // The name is copied before the move, which may empty command.name; a later command with the
    // same name replaces the earlier one.
    std::string name = command.name;
    registry()[name] = std::move(command);
}

const ControlCommand* findControlCommand(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<const ControlCommand*> controlCommands() {
    std::vector<const ControlCommand*> out;
    // std::map iterates in key order, which is what sorts the result by name.
    for (const auto& [name, cmd] : registry())
        out.push_back(&cmd);
    return out;
}

bool parseNumber(const std::string& text, unsigned long long& value) {
    if (text.empty())
        return false;
    int base = 10;
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    // strtoull would accept and negate a signed number, so a sign is refused here, and "0x-1" with
    // it.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(digits.c_str(), &end, base);
    return errno == 0 && end && *end == 0;
}

std::vector<uint8_t> runControlRequest(Standin& standin, const std::string& request) {
    std::vector<std::string> words;
    size_t start = 0;
    // Using <= keeps the word after the last separator: an empty request yields one empty word,
    // and "set\0\0" yields "set", "", "".
    while (start <= request.size()) {
        size_t end = request.find('\0', start);
        if (end == std::string::npos)
            end = request.size();
        words.push_back(request.substr(start, end - start));
        start = end + 1;
    }
    std::ostringstream out;
    int code = 2;
    if (words.empty() || words[0].empty()) {
        out << "empty command\n";
    } else if (const ControlCommand* cmd = findControlCommand(words[0])) {
        try {
            code = cmd->run(standin, ControlArgs(words.begin() + 1, words.end()), out);
        } catch (const std::exception& e) {
            out << words[0] << " failed: " << e.what() << "\n";
            code = 1;
        }
    } else {
        out << "unknown command: " << words[0] << "\n";
    }
    const std::string text = out.str();
    std::vector<uint8_t> reply(1 + text.size());
    // The exit code travels in one byte, so -1 becomes 0 and 300 becomes 255.
    reply[0] = static_cast<uint8_t>(std::clamp(code, 0, 255));
    if (!text.empty())
        std::memcpy(reply.data() + 1, text.data(), text.size());
    return reply;
}

int sendControlCommand(const std::vector<std::string>& words, std::ostream& out,
                       std::ostream& err) {
    std::string request;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            request.push_back('\0');
        request += words[i];
    }
    if (request.size() > MaxRequest) {
        err << "sim-standin: command too long\n";
        return 2;
    }
    const auto path = mervo::standinControlSocket();
    int e = 0;
    int fd = mervo::localsock::connectTo(path, e);
    if (fd < 0) {
        err << "sim-standin: no running stand-in at " << path.string() << " (" << std::strerror(e)
            << ")\n";
        return 3;
    }
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
        err << "sim-standin: " << std::strerror(errno) << "\n";
        mervo::localsock::closeFd(fd);
        return 3;
    }
    std::vector<char> reply(MaxReply);
    const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
    mervo::localsock::closeFd(fd);
    // An answer always carries the code byte, so when n is positive, n - 1 below is never
    // negative.
    if (n <= 0) {
        err << "sim-standin: no answer from the running stand-in\n";
        return 3;
    }
    out.write(reply.data() + 1, n - 1);
    return static_cast<unsigned char>(reply[0]);
}

} // namespace standin

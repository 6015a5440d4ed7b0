// A small single-threaded server loop over local sequenced-packet sockets: every listener
// answers each message of its clients through a handler, and timers run between messages.
// Everything the handlers touch is touched on the loop's thread only.
#pragma once

#ifndef _WIN32

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mervo {

struct LocalRequest {
    std::span<uint8_t> data; // the message; the handler may change it in place
    int32_t peerPid = 0;
};

class LocalServerLoop {
public:
    // Fills `reply` and returns true to answer; false leaves the client waiting.
    using Handler = std::function<bool(LocalRequest& request, std::vector<uint8_t>& reply)>;

    LocalServerLoop();
    ~LocalServerLoop();
    LocalServerLoop(const LocalServerLoop&) = delete;
    LocalServerLoop& operator=(const LocalServerLoop&) = delete;

    // Messages longer than `maxMessage` are cut and flagged by an empty request.
    bool listen(const std::filesystem::path& path, size_t maxMessage, Handler handler,
                std::string* error);
    // Stops listening there (and removes the socket file).
    void unlisten(const std::filesystem::path& path);
    // Also safe from a handler or from a timer's work.
    void addTimer(uint32_t intervalMs, std::function<void()> work);
    // Runs `work` on the loop's thread once the current message has been answered and before
    // the next one is read (a client waiting for its answer is not held up by it).
    void post(std::function<void()> work);

    // Serves until stop(); returns at once when stop() came first.
    void run();
    // Safe from any thread and from a signal handler.
    void stop();
    bool stopping() const { return stop_.load(); }

private:
    struct Listener {
        std::filesystem::path path;
        int fd = -1;
        size_t maxMessage = 0;
        Handler handler;
    };
    struct Client {
        int fd = -1;
        size_t listener = 0;
        int32_t pid = 0;
    };
    struct Timer {
        uint32_t intervalMs = 0;
        uint64_t due = 0;
        std::function<void()> work;
    };

    void accept(size_t listener);
    void runPosted();
    bool serve(Client& client);

    std::vector<Listener> listeners_;
    std::vector<Client> clients_;
    std::vector<Timer> timers_;
    std::vector<std::function<void()>> posted_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> reply_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stop_{false};
};

} // namespace mervo

#endif

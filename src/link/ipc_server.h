// The server side of the FSUIPC IPC protocol, as the stand-in and the in-process tests play
// it: a 64 KiB offset space and the processing of one request batch against it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mervo {

class OffsetSpace {
public:
    static constexpr uint32_t Size = 0x10000;

    OffsetSpace() {
        bytes_.fill(0);
        readOnly_.fill(false);
    }
    static bool inRange(uint32_t offset, uint32_t size) { return uint64_t(offset) + size <= Size; }
    bool read(uint32_t offset, uint32_t size, void* out) const;
    // A client's write: bytes marked read-only keep their value, as in FSUIPC.
    bool write(uint32_t offset, uint32_t size, const void* in);
    void setReadOnly(uint32_t offset, uint32_t size, bool readOnly = true);

    // The server's own settings below ignore the read-only marks.

    // Little-endian unsigned value of 1 to 8 bytes (0 when out of range).
    uint64_t value(uint32_t offset, uint32_t size) const;
    bool setValue(uint32_t offset, uint32_t size, uint64_t value);
    // An 8-bit text up to its first zero, at most `width` bytes.
    std::string text(uint32_t offset, uint32_t width) const;
    // Writes the text zero-padded to `width` (cut to width - 1 so that a zero ends it).
    bool setText(uint32_t offset, uint32_t width, std::string_view text);

    uint8_t* data() { return bytes_.data(); }

private:
    std::array<uint8_t, Size> bytes_;
    std::array<bool, Size> readOnly_;
};

// What the server tells a client about itself at the version offsets.
struct IpcServerIdentity {
    uint32_t fsuipcVersion = 0x60090000; // 6.0.9
    uint16_t simNumber = 12;             // Prepar3D 64-bit
    uint16_t checkPattern = 0xFADE;
    uint8_t buildByte = 52;
};

// Sets the version offsets and makes them read-only.
void applyIdentity(OffsetSpace& space, const IpcServerIdentity& id);

struct IpcWrite {
    uint32_t offset = 0;
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    int32_t clientPid = 0;
};

// Checks the whole batch first (terminator present, every record inside the area and inside
// the offset space, known record types) and only then runs it in order: reads are filled,
// writes stored and reported to `onWrite` one by one. Returns the answer: 1 when the batch was
// run, 0 when it was refused (and nothing was done).
uint32_t processIpcBatch(std::span<uint8_t> area, OffsetSpace& space,
                         const std::function<void(const IpcWrite&)>& onWrite = {},
                         int32_t clientPid = 0);

} // namespace mervo

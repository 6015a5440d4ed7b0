/*
 * Holds the server's 64 KiB offset space and runs one client request batch against it. A client's
 * writes go through write, which skips read-only bytes. The server's own setters do not check
 * those marks, and applyIdentity uses them to publish the identity before locking the version
 * bytes. processIpcBatch walks the area twice, first to check every record and then to read into
 * or write from the same area in place. The caller can then send that area back as the reply.
 */
#include "link/ipc_server.h"

#include "link/fpc_user.h"

#include <cstring>

namespace mervo {

namespace {

// Decoding little-endian keeps the wire layout independent of the host's byte order.
uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool OffsetSpace::read(uint32_t offset, uint32_t size, void* out) const {
    if (!inRange(offset, size))
        return false;
    // A zero size is in range and succeeds without touching out.
    if (size)
        std::memcpy(out, bytes_.data() + offset, size);
    return true;
}

bool OffsetSpace::write(uint32_t offset, uint32_t size, const void* in) {
    if (!inRange(offset, size))
        return false;
    const auto* src = static_cast<const uint8_t*>(in);
    // The copy goes byte by byte, so a write that straddles a read-only range changes only the
    // unlocked bytes and still returns true.
    for (uint32_t i = 0; i < size; ++i)
        if (!readOnly_[offset + i])
            bytes_[offset + i] = src[i];
    return true;
}

void OffsetSpace::setReadOnly(uint32_t offset, uint32_t size, bool readOnly) {
    // A range past the end is clipped rather than refused: offset 0xFFFE with size 4 marks two
    // bytes.
    for (uint32_t i = 0; i < size && offset + i < Size; ++i)
        readOnly_[offset + i] = readOnly;
}

uint64_t OffsetSpace::value(uint32_t offset, uint32_t size) const {
    // More than 8 bytes would shift past 64 bits, so such sizes return 0, like an out-of-range
    // read.
    if (size == 0 || size > 8 || !inRange(offset, size))
        return 0;
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; ++i)
        v |= uint64_t(bytes_[offset + i]) << (8 * i);
    return v;
}

bool OffsetSpace::setValue(uint32_t offset, uint32_t size, uint64_t value) {
    if (size == 0 || size > 8 || !inRange(offset, size))
        return false;
    for (uint32_t i = 0; i < size; ++i)
        bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

std::string OffsetSpace::text(uint32_t offset, uint32_t width) const {
    std::string s;
    // Stops at the first zero, at width bytes or at the end of the space. There is no range check,
    // so a start past the end gives an empty string.
    for (uint32_t i = 0; i < width && offset + i < Size; ++i) {
        const char c = static_cast<char>(bytes_[offset + i]);
        if (c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

bool OffsetSpace::setText(uint32_t offset, uint32_t width, std::string_view text) {
    if (width == 0 || !inRange(offset, width))
        return false;
    // Room is kept for the terminator: width 8 with the text "abcdefghij" stores "abcdefg" and a
    // zero.
    const size_t n = std::min<size_t>(text.size(), width - 1);
    // Clearing the whole width first leaves no old bytes behind a shorter text.
    std::memset(bytes_.data() + offset, 0, width);
    std::memcpy(bytes_.data() + offset, text.data(), n);
    return true;
}

void applyIdentity(OffsetSpace& space, const IpcServerIdentity& id) {
    space.setValue(ipcwire::VersionOffset, 4, id.fsuipcVersion);
    space.setValue(ipcwire::SimVersionOffset, 2, id.simNumber);
    space.setValue(ipcwire::LibVersionOffset, 2, id.checkPattern);
    space.setValue(0x3124, 1, id.buildByte);
    // Only the eight bytes from VersionOffset are locked against client writes.
    space.setReadOnly(ipcwire::VersionOffset, 8);
}

uint32_t processIpcBatch(std::span<uint8_t> area, OffsetSpace& space,
                         const std::function<void(const IpcWrite&)>& onWrite, int32_t clientPid) {
    const size_t len = area.size();
    uint8_t* base = area.data();
    // First pass: the batch must be whole and sound before anything is done.
    size_t pos = 0;
    // Each record begins with type, offset and size words. A zero type ends the batch, and that
    // terminator must also lie inside the area.
    for (;;) {
        if (pos + 4 > len)
            return 0;
        const uint32_t type = getU32(base + pos);
        if (type == 0)
            break;
        // An unknown type gives header 0, and the whole batch is refused.
        const size_t header = type == ipcwire::ReadId    ? ipcwire::ReadHeader
                              : type == ipcwire::WriteId ? ipcwire::WriteHeader
                                                         : 0;
        if (header == 0 || pos + header > len)
            return 0;
        const uint32_t offset = getU32(base + pos + 4);
        const uint32_t size = getU32(base + pos + 8);
        // The sum is taken in 64 bits, so a huge size such as 0xFFFFFFF0 cannot wrap around and
        // pass the area check.
        if (uint64_t(pos) + header + size > len || !OffsetSpace::inRange(offset, size))
            return 0;
        // The check never moves past a record until its data fits in the area, so the second pass
        // can read without checks.
        pos += header + size;
    }
    pos = 0;
    // Second pass: run the records in order, so a read after a write sees the new value.
    for (;;) {
        const uint32_t type = getU32(base + pos);
        if (type == 0)
            break;
        const uint32_t offset = getU32(base + pos + 4);
        const uint32_t size = getU32(base + pos + 8);
        if (type == ipcwire::ReadId) {
            // A read's result overwrites the record's data bytes in the area, and the client gets
            // them back from there.
            space.read(offset, size, base + pos + ipcwire::ReadHeader);
            pos += ipcwire::ReadHeader + size;
        } else {
            const uint8_t* bytes = base + pos + ipcwire::WriteHeader;
            space.write(offset, size, bytes);
            if (onWrite)
                onWrite(IpcWrite{offset, size, bytes, clientPid});
            pos += ipcwire::WriteHeader + size;
        }
    }
    // Every refusal above returned 0 before anything was changed.
    return 1;
}

} // namespace mervo

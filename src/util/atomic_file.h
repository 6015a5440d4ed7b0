#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mervo {

// Saving never loses the old file: the data goes to a temporary file in the same folder,
// is flushed, and then renamed over the target. On failure the old file is untouched and
// `error` (when given) says why.
bool writeFileAtomic(const std::filesystem::path& target, std::string_view data,
                     std::string* error = nullptr);

// Test seam: makes the next saves fail at one step, as a full disk or a failing device would.
// `Write` writes `bytesBeforeFailure` bytes of the data first. Steps: the temporary file
// cannot be created, the write stops part-way, the flush fails, the rename fails.
enum class AtomicWriteFault { None, Create, Write, Flush, Rename };
void setAtomicWriteFault(AtomicWriteFault fault, size_t bytesBeforeFailure = 0);

} // namespace mervo

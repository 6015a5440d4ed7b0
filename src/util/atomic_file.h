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

} // namespace mervo

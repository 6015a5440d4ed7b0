// Our UTF-8 texts and paths as Qt strings, the one way every widget converts them.
#pragma once

#include "util/text.h"

#include <QString>

#include <filesystem>
#include <string_view>

namespace mervo {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline QString qpath(const std::filesystem::path& p) {
    return qs(text::pathToUtf8(p));
}

} // namespace mervo

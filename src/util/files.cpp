#include "util/files.h"

#include "util/text.h"

#include <string>
#include <system_error>

namespace mervo {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode;
    for (const char* m = mode; *m; ++m)
        wideMode += static_cast<wchar_t>(*m);
    return ::_wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::filesystem::path fileIgnoringCase(const std::filesystem::path& folder,
                                       const std::filesystem::path& name) {
    namespace fs = std::filesystem;
    const fs::path exact = folder / name;
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    const std::string wanted = text::pathToUtf8(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (text::iequals(text::pathToUtf8(it->path().filename()), wanted))
            return it->path();
    return exact;
}

} // namespace mervo

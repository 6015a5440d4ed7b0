// Absolute example paths written once, as this platform spells them: "/sim/x" stays as it is
// on Linux and becomes "C:\sim\x" on Windows, so that a test checks the real separators.
#pragma once

#include <string>

namespace mervo::test {

inline std::string nativePath(std::string unixPath) {
#ifdef _WIN32
    for (char& c : unixPath)
        if (c == '/')
            c = '\\';
    if (!unixPath.empty() && unixPath.front() == '\\')
        unixPath = "C:" + unixPath;
#endif
    return unixPath;
}

} // namespace mervo::test

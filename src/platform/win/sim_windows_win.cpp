// The simulator's windows on Windows: every top-level window, its class, title, style and
// normal-position rectangle.
#include "desktop/panel_tools.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace mervo {
namespace {

HWND hwnd(uintptr_t window) {
    return reinterpret_cast<HWND>(window);
}

std::string utf8(const wchar_t* w) {
    // With a length of -1 the count includes the terminating null, so n - 1 characters are kept.
    // An n of 0 (failure) or 1 (empty text) gives an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 1 ? n - 1 : 0), '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

[[noreturn]] void systemError(const char* call) {
    // The message puts the numeric last-error code in parentheses after the call's name.
    throw std::runtime_error(std::string(call) + " failed (" + std::to_string(GetLastError()) +
                             ")");
}

WINDOWPLACEMENT placement(uintptr_t window) {
    WINDOWPLACEMENT p{};
    // GetWindowPlacement needs length set to the structure's size before the call.
    p.length = sizeof p;
    if (!GetWindowPlacement(hwnd(window), &p))
        systemError("GetWindowPlacement");
    return p;
}

class WindowsSimWindows final : public SimWindows {
public:
    bool available() const override { return true; }

    std::vector<TopWindow> topLevelWindows() override {
        std::vector<TopWindow> found;
        // The lambda captures nothing, so it converts to the callback pointer. The result vector
        // travels through LPARAM, and returning TRUE keeps the enumeration going over every
        // top-level window.
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto& list = *reinterpret_cast<std::vector<TopWindow>*>(param);
                TopWindow w;
                w.handle = reinterpret_cast<uintptr_t>(window);
                wchar_t buf[512] = {};
                GetClassNameW(window, buf, 512);
                w.className = utf8(buf);
                // Cleared so that the class name is not read back as the title if GetWindowTextW
                // writes nothing.
                buf[0] = 0;
                GetWindowTextW(window, buf, 512);
                w.title = utf8(buf);
                w.style = static_cast<uint32_t>(GetWindowLongW(window, GWL_STYLE));
                list.push_back(std::move(w));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    std::optional<uint32_t> style(uintptr_t window) override {
        // A null or destroyed handle gives no style instead of an error.
        if (!window || !IsWindow(hwnd(window)))
            return std::nullopt;
        return static_cast<uint32_t>(GetWindowLongW(hwnd(window), GWL_STYLE));
    }

    void setStyle(uintptr_t window, uint32_t style) override {
        // SetWindowLongW returns the previous style, which may be 0. Clearing the last error first
        // tells that 0 apart from a failure.
        SetLastError(0);
        if (!SetWindowLongW(hwnd(window), GWL_STYLE, static_cast<LONG>(style)) &&
            GetLastError() != 0)
            systemError("SetWindowLong");
        // The frame is drawn anew only when told.
        SetWindowPos(hwnd(window), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    WindowRect normalRect(uintptr_t window) override {
        // rcNormalPosition is the restored rectangle, and it is kept even while the window is
        // minimized or maximized.
        const RECT r = placement(window).rcNormalPosition;
        return {r.left, r.top, r.right, r.bottom};
    }

    void setNormalRect(uintptr_t window, const WindowRect& rect) override {
        // The current placement is read first, so its show state and other fields are written back
        // unchanged.
        WINDOWPLACEMENT p = placement(window);
        p.rcNormalPosition = {rect.left, rect.top, rect.right, rect.bottom};
        if (!SetWindowPlacement(hwnd(window), &p))
            systemError("SetWindowPlacement");
    }

    void moveAndShow(uintptr_t window, long x, long y, long width, long height) override {
        if (!MoveWindow(hwnd(window), x, y, width, height, TRUE))
            systemError("MoveWindow");
        ShowWindow(hwnd(window), SW_SHOW);
    }

    std::pair<long, long> screenSize() override {
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
};

} // namespace

std::unique_ptr<SimWindows> makePlatformSimWindows() {
    return std::make_unique<WindowsSimWindows>();
}

} // namespace mervo

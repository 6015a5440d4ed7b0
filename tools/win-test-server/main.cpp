// FSUIPC played by a real Win32 process, for the Windows IPC client's tests and benchmark and
// for the journeys of mervo.exe under Wine: hidden windows of FSUIPC's classes answer
// "FsasmLib:IPC" by running the batch in the file mapping that the atom names, with the same
// batch processing as the stand-in. Given FSUIPC's folder (--folder), it also writes FSUIPC's
// log there and plays the framework's side of the command mailbox and the reload request, and
// plugs described HID devices (--plug) where mervo.exe's stand-in HID backend finds them.
#include "framework_peer.h"
#include "hid/hid_controller.h"
#include "link/fpc_user.h"
#include "link/ipc_server.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace mervo;

namespace {

struct Options {
    IpcServerIdentity identity;
    bool fs98Only = false; // only the simulator's "FS98MAIN" window, no "UIPCMAIN"
    bool hung = false;     // takes the message but never returns from it
    uint32_t answer = 1;   // anything but 1 plays an FSUIPC that refuses
    // Keeps the view of the last atom's mapping instead of opening it for every batch, so that
    // the benchmark measures the transport rather than the server. Only for one client that
    // does not reopen its link.
    bool keepMapping = false;
    std::filesystem::path folder; // FSUIPC's folder: the log, the framework peer
    std::filesystem::path simRoot;
    std::string aircraft;
    std::vector<std::filesystem::path> plug; // device descriptions (*.json)
    std::vector<std::string> panels;         // undocked 2D panel windows, by title
};

struct KeptView {
    ATOM atom = 0;
    HANDLE mapping = nullptr;
    uint8_t* view = nullptr;
};
KeptView g_kept;

Options g_options;
OffsetSpace g_space;
UINT g_ipcMessage = 0;
HWND g_window = nullptr;
constexpr UINT PostedWork = WM_APP + 1;
std::deque<std::function<void()>> g_posted;
std::unique_ptr<standin::FrameworkPeer> g_peer;

void post(std::function<void()> work) {
    g_posted.push_back(std::move(work));
    PostMessageA(g_window, PostedWork, 0, 0);
}

void onWrite(const IpcWrite& w) {
    if (g_peer)
        g_peer->onWrite(w);
}

uint32_t runBatch(uint8_t* view) {
    return processIpcBatch(std::span<uint8_t>(view, ipcwire::AreaSize), g_space, onWrite,
                           static_cast<int32_t>(GetCurrentProcessId()));
}

LRESULT answerBatch(WPARAM atom) {
    if (g_options.hung) {
        Sleep(INFINITE);
        return 0;
    }
    if (g_options.keepMapping && g_kept.view && g_kept.atom == atom)
        return runBatch(g_kept.view);
    char name[256] = {};
    if (!GlobalGetAtomNameA(static_cast<ATOM>(atom), name, sizeof name))
        return 0;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return 0;
    LRESULT answer = 0;
    if (auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))) {
        answer = runBatch(view);
        if (answer == 1 && g_options.answer != 1)
            answer = g_options.answer;
        if (g_options.keepMapping) {
            g_kept = {static_cast<ATOM>(atom), mapping, view};
            return answer;
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return answer;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == g_ipcMessage && g_ipcMessage != 0)
        return answerBatch(wParam);
    if (message == WM_APP) // the benchmark's bare round trip: no mapping, no batch
        return static_cast<LRESULT>(wParam + 1);
    if (message == PostedWork) {
        while (!g_posted.empty()) {
            auto work = std::move(g_posted.front());
            g_posted.pop_front();
            work();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createWindow(const char* className) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    if (!RegisterClassA(&wc))
        return nullptr;
    // A hidden top-level window, as FSUIPC's: FindWindow finds it, nothing is shown.
    return CreateWindowExA(0, className, className, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// The devices mervo.exe's stand-in HID backend lists: their descriptions in its folder,
// replaced as a whole at start.
bool plugDevices(const std::filesystem::path& folder,
                 const std::vector<std::filesystem::path>& files, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path devices = folder / hid::kStandinHidFolder / hid::kDescribedDevicesFolder;
    std::error_code ec;
    fs::remove_all(devices, ec);
    fs::create_directories(devices, ec);
    for (const fs::path& f : files)
        if (!fs::copy_file(f, devices / f.filename(), ec)) {
            *error = "cannot plug " + f.string() + ": " + ec.message();
            return false;
        }
    return true;
}

// The simulator's undocked 2D panels: visible windows of its panel class with a frame, one
// above the other from the bottom right corner of a 1280 x 1024 screen (clear of MERVO's
// main window, so that a pointer there rests on the simulator).
bool createPanels(const std::vector<std::string>& titles) {
    if (titles.empty())
        return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FS98FLOAT";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    if (!RegisterClassA(&wc))
        return false;
    constexpr DWORD PanelWithFrame = 0x94CC0000;
    int top = 780;
    for (const std::string& title : titles) {
        HWND panel = CreateWindowExA(0, wc.lpszClassName, title.c_str(), PanelWithFrame, 940, top,
                                     320, 200, nullptr, nullptr, wc.hInstance, nullptr);
        if (!panel)
            return false;
        // Whatever the window system made of the style, the simulator's panels have this one.
        SetWindowLongA(panel, GWL_STYLE, static_cast<LONG>(PanelWithFrame));
        top -= 240;
    }
    return true;
}

uint32_t number(const char* text) {
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--fs98")
            g_options.fs98Only = true;
        else if (a == "--keep-mapping")
            g_options.keepMapping = true;
        else if (a == "--hung")
            g_options.hung = true;
        else if (a == "--answer" && hasValue)
            g_options.answer = number(argv[++i]);
        else if (a == "--fsuipc-version" && hasValue)
            g_options.identity.fsuipcVersion = number(argv[++i]);
        else if (a == "--pattern" && hasValue)
            g_options.identity.checkPattern = static_cast<uint16_t>(number(argv[++i]));
        else if (a == "--sim" && hasValue)
            g_options.identity.simNumber = static_cast<uint16_t>(number(argv[++i]));
        else if (a == "--folder" && hasValue)
            g_options.folder = argv[++i];
        else if (a == "--sim-root" && hasValue)
            g_options.simRoot = argv[++i];
        else if (a == "--aircraft" && hasValue)
            g_options.aircraft = argv[++i];
        else if (a == "--plug" && hasValue)
            g_options.plug.push_back(argv[++i]);
        else if (a == "--panel" && hasValue)
            g_options.panels.push_back(argv[++i]);
        else {
            std::fprintf(
                stderr,
                "usage: win-test-server [--fs98] [--hung] [--keep-mapping] [--answer N] "
                "[--fsuipc-version N] [--pattern N] [--sim N] [--folder DIR "
                "[--sim-root DIR] [--aircraft PATH] [--plug DEVICE.json]... [--panel TITLE]...]\n");
            return 2;
        }
    }
    applyIdentity(g_space, g_options.identity);
    g_ipcMessage = RegisterWindowMessageA("FsasmLib:IPC");
    g_window = g_ipcMessage ? createWindow("FS98MAIN") : nullptr;
    if (!g_window || (!g_options.fs98Only && !(g_window = createWindow("UIPCMAIN")))) {
        std::fprintf(stderr, "win-test-server: cannot create the windows (%lu)\n", GetLastError());
        return 1;
    }
    if (!g_options.folder.empty()) {
        std::string error;
        if (!plugDevices(g_options.folder, g_options.plug, &error)) {
            std::fprintf(stderr, "win-test-server: %s\n", error.c_str());
            return 1;
        }
        g_peer = std::make_unique<standin::FrameworkPeer>(g_space, post);
        if (!g_peer->start(g_options.folder, g_options.simRoot, g_options.aircraft,
                           g_options.identity.fsuipcVersion, &error)) {
            std::fprintf(stderr, "win-test-server: %s\n", error.c_str());
            return 1;
        }
    }
    if (!createPanels(g_options.panels)) {
        std::fprintf(stderr, "win-test-server: cannot create the panels (%lu)\n", GetLastError());
        return 1;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

/*
 * Implements the transport with Windows window messages. findServer finds the window and
 * registerMessage gets the message number. addAtom puts the area name in a global atom, and
 * createArea with mapView builds the named shared mapping. send passes only the atom to the window
 * through SendMessageTimeoutA, so the server finds the area by that name; the size argument goes
 * unused because the whole mapping is shared. close releases the atom, the view and the mapping
 * and clears each handle, so a second call does nothing.
 */
#ifdef _WIN32

#include "link/ipc_transport.h"

#include <windows.h>

namespace mervo {

namespace {

class WindowsIpcTransport final : public IpcTransport {
public:
    ~WindowsIpcTransport() override { close(); }

    IpcServerKind findServer() override {
        // Only the class name is matched, with any title; a UIPCMAIN window is preferred over
        // FS98MAIN.
        window_ = FindWindowExA(nullptr, nullptr, "UIPCMAIN", nullptr);
        if (window_)
            return IpcServerKind::Uipc;
        window_ = FindWindowExA(nullptr, nullptr, "FS98MAIN", nullptr);
        return window_ ? IpcServerKind::Fs98 : IpcServerKind::None;
    }

    bool registerMessage() override {
        message_ = RegisterWindowMessageA("FsasmLib:IPC");
        return message_ != 0;
    }

    bool addAtom(const std::string& areaName) override {
        atom_ = GlobalAddAtomA(areaName.c_str());
        return atom_ != 0;
    }

    bool createArea(const std::string& areaName, size_t size) override {
        // Clearing the last error makes sure that ERROR_ALREADY_EXISTS below can only come from
        // this call.
        SetLastError(0);
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(size), areaName.c_str());
        // An existing mapping of that name counts as failure, though its handle is kept and later
        // released by close().
        return mapping_ != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    }

    uint8_t* mapView() override {
        // A size of 0 maps the whole mapping.
        view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
        return view_;
    }

    IpcSendResult send(size_t, uint32_t timeoutMs) override {
        IpcSendResult result;
        DWORD_PTR answer = 0;
        SetLastError(0);
        // SMTO_BLOCK keeps this thread from handling other messages while it waits, as the
        // interface requires.
        if (SendMessageTimeoutA(window_, message_, atom_, 0, SMTO_BLOCK, timeoutMs, &answer)) {
            result.status = IpcSendStatus::Answered;
            result.answer = static_cast<uint32_t>(answer);
            return result;
        }
        // Windows reports a time-out as ERROR_TIMEOUT, not 0: it is still a server that did
        // not answer in time, not a send the system refused.
        const DWORD error = GetLastError();
        // A silent server gives ERROR_TIMEOUT, so systemError is 0 and the status TimedOut; any
        // other error gives Failed with that code.
        result.systemError = error == ERROR_TIMEOUT ? 0 : error;
        result.status = result.systemError == 0 ? IpcSendStatus::TimedOut : IpcSendStatus::Failed;
        return result;
    }

    void close() override {
        window_ = nullptr;
        message_ = 0;
        if (atom_) {
            GlobalDeleteAtom(atom_);
            atom_ = 0;
        }
        if (view_) {
            UnmapViewOfFile(view_);
            view_ = nullptr;
        }
        if (mapping_) {
            CloseHandle(mapping_);
            mapping_ = nullptr;
        }
    }

    uint32_t processId() override { return GetCurrentProcessId(); }

private:
    HWND window_ = nullptr;
    UINT message_ = 0;
    ATOM atom_ = 0;
    HANDLE mapping_ = nullptr;
    uint8_t* view_ = nullptr;
};

} // namespace

std::unique_ptr<IpcTransport> makePlatformIpcTransport() {
    return std::make_unique<WindowsIpcTransport>();
}

} // namespace mervo

#endif

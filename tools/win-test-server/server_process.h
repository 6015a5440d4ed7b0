// Starts the Win32 FSUIPC test server (win-test-server.exe, beside the calling program) as a
// second process and ends it again; used by the Windows tests and the benchmark.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

namespace mervo::test {

class WinTestServer {
public:
    // `args` as on the server's command line; waits until its windows can be found.
    explicit WinTestServer(const std::wstring& args = L"") {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program = self;
        program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"win-test-server.exe";
        std::wstring commandLine = L"\"" + program + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &si, &process_))
            return;
        const bool fs98Only = args.find(L"--fs98") != std::wstring::npos;
        for (int i = 0; i < 500; ++i) {
            if (FindWindowA(fs98Only ? "FS98MAIN" : "UIPCMAIN", nullptr)) {
                running_ = true;
                return;
            }
            if (WaitForSingleObject(process_.hProcess, 10) == WAIT_OBJECT_0)
                return;
        }
    }
    ~WinTestServer() { stop(); }
    WinTestServer(const WinTestServer&) = delete;
    WinTestServer& operator=(const WinTestServer&) = delete;

    bool running() const { return running_; }

    // Ends the server at once, as a simulator that crashes, and waits until its windows are gone.
    void stop() {
        if (!process_.hProcess)
            return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = {};
        running_ = false;
        for (int i = 0;
             i < 500 && (FindWindowA("UIPCMAIN", nullptr) || FindWindowA("FS98MAIN", nullptr)); ++i)
            Sleep(10);
    }

private:
    PROCESS_INFORMATION process_{};
    bool running_ = false;
};

} // namespace mervo::test

#endif

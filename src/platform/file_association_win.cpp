/*
 * Registers or removes the luafile class key under HKEY_CLASSES_ROOT and tells the shell that file
 * associations changed.
 */
#include "platform/file_association.h"

#include <shlobj.h>
#include <windows.h>

namespace mervo {
namespace {

// Turns a Win32 error code into the system's message; the zeroed buffer leaves an empty string if
// no message is found.
bool fail(std::string* error, LONG code) {
    if (error) {
        char buf[256] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, buf, sizeof buf, nullptr);
        *error = buf;
    }
    return false;
}

} // namespace

bool associateLuaFiles(const std::filesystem::path& program, std::string* error) {
    // Example: C:\M\mervo.exe gives "C:\M\mervo.exe" "%1", with the path and the file both quoted.
    std::wstring command = L"\"" + program.wstring() + L"\" \"%1\"";
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, L"luafile\\Shell\\Open\\Command", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return fail(error, rc);
    rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return fail(error, rc);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return true;
}

bool removeLuaAssociation(std::string* error) {
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, L"luafile");
    // A key that is already gone counts as success.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return fail(error, rc);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return true;
}

} // namespace mervo

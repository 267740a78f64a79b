// SPDX-License-Identifier: MIT
// A program that only leaves a mark that it ran: FILE.ran beside itself, holding its command line.
// check_installer.sh plants it as a program's uninstall.exe, which no update may run.
#include <windows.h>

int wmain()
{
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcatW(path, L".ran");
    const HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t *line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(mark, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(mark);
    return 0;
}

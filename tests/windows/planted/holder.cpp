// SPDX-License-Identifier: MIT
// A program that keeps FILE open, for reading, as long as it runs, letting others read and write
// it but not rename or delete it, as a program started meanwhile keeps its DLLs; it makes the file
// MARK once it has FILE open. check_installer.sh holds a file of the version installed with it
// while an update runs.
//   holder.exe FILE MARK
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3)
        return 2;
    const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE marked =
        CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marked == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(marked);
    Sleep(INFINITE);
    return 0;
}

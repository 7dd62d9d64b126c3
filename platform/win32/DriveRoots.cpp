/*
 * Asks Windows for the root of each logical drive and returns them as narrow strings such as C:\,
 * or an empty list when the call fails.
 */
#include "platform/DriveRoots.h"

#include "platform/win32/WideText.h"

#include <cwchar>

#include <windows.h>

namespace platform {

std::vector<std::string> DriveRoots() {
    // "A:\<NUL>C:\<NUL>...<NUL>": at most 26 drives of 4 characters each.
    wchar_t roots[26 * 4 + 1] = {};
    // The length passed leaves out room for the final NUL: 105 - 1 = 104.
    const DWORD chars = ::GetLogicalDriveStringsW(sizeof roots / sizeof roots[0] - 1, roots);
    std::vector<std::string> drives;
    if (chars == 0 || chars >= sizeof roots / sizeof roots[0]) {
        return drives;
    }
    for (const wchar_t* root = roots; *root != L'\0'; root += std::wcslen(root) + 1) {
        drives.push_back(Narrow(root));
    }
    return drives;
}

} // namespace platform

// Times Windows programs' starts for bench/windows-start.sh: each round starts
// every program given, in an order rotated by one each round, and measures
// from CreateProcess to its window "Untitled - Vesk" being visible, then
// (WaitForInputIdle) to its waiting for input, then ends the program. Wine's
// WaitForInputIdle returns at once for a program that has shown its window,
// so under Wine the figure is the time to ShowWindow; the first paint that
// follows is not in it, for either program.
//
//   vesk-window-start.exe ROUNDS PROGRAM...
//
// Prints one line a round: the microseconds of each program, in the order
// given. Exit 1 when a program does not show its window within 20 s.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[64] = {};
    if (owner == search->process && IsWindowVisible(window) &&
        GetWindowTextW(window, title, 64) > 0 && std::wstring(title) == L"Untitled - Vesk") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return 1e6 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// One start: the time to the shown, idle window, or a negative number.
double TimeStart(const std::wstring& program) {
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls: error %lu\n", program.c_str(), GetLastError());
        return -1;
    }
    Search search{process.dwProcessId, nullptr};
    for (int tries = 0; search.found == nullptr && tries < 40000; ++tries) {
        EnumWindows(&FindShown, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
                break;
            }
            Sleep(0);
        }
        QueryPerformanceCounter(&t1);
        if (Microseconds(t0, t1, frequency) > 20e6) {
            break;
        }
    }
    double took = -1;
    if (search.found != nullptr) {
        WaitForInputIdle(process.hProcess, 5000);
        QueryPerformanceCounter(&t1);
        took = Microseconds(t0, t1, frequency);
    } else {
        std::fwprintf(stderr, L"%ls showed no window \"Untitled - Vesk\"\n", program.c_str());
    }
    // Ended, not closed: a Wine process that closes its window takes some
    // two seconds to end, which would make the bench ten times as long.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return took;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: vesk-window-start.exe ROUNDS PROGRAM...\n");
        return 2;
    }
    const int rounds = std::wcstol(argv[1], nullptr, 10);
    const int count = argc - 2;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> times(count);
        for (int i = 0; i < count; ++i) {
            const int which = (i + round) % count;
            times[which] = TimeStart(argv[2 + which]);
            if (times[which] < 0) {
                return 1;
            }
        }
        for (int i = 0; i < count; ++i) {
            std::printf(i == 0 ? "%.0f" : " %.0f", times[i]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

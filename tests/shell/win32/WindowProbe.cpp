// window_probe: what a user sees of the running Vesk windows, for the
// program tests under Wine.
//
//   window_probe wait COUNT [CAPTION]  waits (10 s at most) until COUNT main
//                                      windows are shown, one of them with
//                                      CAPTION when given; prints them
//   window_probe move X Y              moves the first one's top-left corner
//   window_probe close                 asks each to close, as its close box does
//
// Each window is printed as "CAPTION|LEFT|TOP|WIDTH|HEIGHT". Exits 1 when the
// wait ends without them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<HWND> Frames() {
    std::vector<HWND> frames;
    EnumWindows(
        [](HWND hWnd, LPARAM found) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hWnd, name, 64);
            if (std::wstring(name) == L"VeskFrame" && IsWindowVisible(hWnd)) {
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(hWnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&frames));
    return frames;
}

std::string Caption(HWND hWnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hWnd, text, 512);
    char utf8[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "wait" && argc >= 3) {
        const std::size_t count = std::strtoul(argv[2], nullptr, 10);
        const std::string caption = argc > 3 ? argv[3] : "";
        std::vector<HWND> frames;
        for (ULONGLONG end = GetTickCount64() + 10000;; Sleep(50)) {
            frames = Frames();
            bool captionSeen = caption.empty();
            for (HWND hWnd : frames) {
                captionSeen = captionSeen || Caption(hWnd) == caption;
            }
            if ((frames.size() == count && captionSeen) || GetTickCount64() > end) {
                break;
            }
        }
        for (HWND hWnd : frames) {
            RECT rect{};
            GetWindowRect(hWnd, &rect);
            std::printf("%s|%ld|%ld|%ld|%ld\n", Caption(hWnd).c_str(), rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top);
        }
        bool captionSeen = caption.empty();
        for (HWND hWnd : frames) {
            captionSeen = captionSeen || Caption(hWnd) == caption;
        }
        return frames.size() == count && captionSeen ? 0 : 1;
    }
    if (command == "move" && argc == 4) {
        const std::vector<HWND> frames = Frames();
        return !frames.empty() &&
                       SetWindowPos(frames.front(), nullptr, std::atoi(argv[2]), std::atoi(argv[3]),
                                    0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    }
    if (command == "close") {
        for (HWND hWnd : Frames()) {
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: window_probe wait COUNT [CAPTION] | move X Y | close\n");
    return 2;
}

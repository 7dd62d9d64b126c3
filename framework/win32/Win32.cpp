/*
 * Gathers what the window code shares: text and path conversion, window classes, work posted to
 * the interface thread, message pumping and the making of bitmaps and icons from XPM images.
 * Posted work travels as a function on the heap, its pointer in a message to a hidden window whose
 * procedure runs and frees it. InterfaceWindow has to be called before that, because
 * PostToInterface drops its work while the window does not exist. Images pass through ReadXpm into
 * an array of ARGB pixels, and MakeBitmap then recolours each pixel with the function it is given.
 */
#include "framework/win32/Win32.h"

#include "framework/FrameWnd.h"
#include "framework/WinApp.h"

#include "platform/win32/WideText.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

namespace win32 {

std::wstring Wide(const std::string& utf8) {
    return platform::Widen(utf8);
}

std::string Narrow(const std::wstring& utf16) {
    return platform::Narrow(utf16);
}

std::string TextOf(HWND hWnd) {
    const int length = GetWindowTextLengthW(hWnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The length asked for above may be larger than the text really is, so the number of
    // characters copied decides the final size.
    const int got = GetWindowTextW(hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return Narrow(text);
}

// Works like a plain call of the system function: unlike a folder path made for display, the
// result keeps a separator at its end. A path that cannot be resolved is returned unchanged.
std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return Narrow(full);
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

namespace {

HWND g_interfaceWindow = nullptr;

LRESULT CALLBACK InterfaceProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunPostedMessage) {
        // Takes ownership before the call, so the function is freed even if it throws.
        std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
        if (fn && *fn) {
            (*fn)();
        }
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK ViewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK FrameProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterClasses() {
    static std::once_flag once;
    // Callers may ask as often as they like; only the first call registers, and others arriving
    // meanwhile wait until it is through.
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                            ICC_PROGRESS_CLASS |
                                                            ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW frame{};
        frame.cbSize = sizeof(frame);
        frame.lpfnWndProc = &FrameProc;
        frame.hInstance = Instance();
        frame.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
        // A system colour used as a brush is given as its index plus one, since index 0 would
        // otherwise be no brush at all.
        frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        frame.lpszClassName = kFrameClass;
        RegisterClassExW(&frame);
        // Starts as a copy of the frame's class, so a change to the cursor or instance above
        // reaches the views too.
        WNDCLASSEXW view = frame;
        view.lpfnWndProc = &ViewProc;
        view.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        view.lpszClassName = kViewClass;
        RegisterClassExW(&view);
        WNDCLASSEXW hidden{};
        hidden.cbSize = sizeof(hidden);
        hidden.lpfnWndProc = &InterfaceProc;
        hidden.hInstance = Instance();
        hidden.lpszClassName = L"VeskInterface";
        RegisterClassExW(&hidden);
    });
}

HWND InterfaceWindow() {
    if (g_interfaceWindow == nullptr) {
        RegisterClasses();
        // A message-only window is never shown and gets no broadcasts. Its messages go to the
        // thread that created it, so the first call decides on which thread the posted work runs.
        g_interfaceWindow = CreateWindowExW(0, L"VeskInterface", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, Instance(), nullptr);
    }
    return g_interfaceWindow;
}

void PostToInterface(std::function<void()> fn) {
    HWND target = g_interfaceWindow;
    if (target == nullptr) {
        return;
    }
    auto* heap = new std::function<void()>(std::move(fn));
    if (!PostMessageW(target, kRunPostedMessage, 0, reinterpret_cast<LPARAM>(heap))) {
        // Ownership passes to the window procedure only with a message that was really posted;
        // when posting fails, for instance on a full queue, the function is freed here.
        delete heap;
    }
}

bool TranslateFrameAccelerator(MSG& msg) {
    CWinApp* app = AfxGetApp();
    auto* frame = app != nullptr ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
    if (frame == nullptr || frame->GetSafeHwnd() == nullptr) {
        return false;
    }
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    // Keys meant for another top-level window, such as a dialog, must not trigger the main frame's
    // commands.
    if (top != frame->GetSafeHwnd()) {
        return false;
    }
    auto accel = static_cast<HACCEL>(frame->GetAcceleratorHandle());
    // True means that the message has been used up and must not be dispatched again.
    return accel != nullptr && TranslateAcceleratorW(frame->GetSafeHwnd(), accel, &msg) != 0;
}

void PumpUntil(const std::function<bool()>& done, DWORD waitMs) {
    while (!done()) {
        MSG msg;
        bool quit = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            if (!TranslateFrameAccelerator(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Any handler may have finished the work, so this is asked after each message; the
            // rest of the queue is left to the outer loop.
            if (done()) {
                return;
            }
        }
        if (quit) {
            // The loop outside ends the program; this one still waits for its work.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
            if (done()) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            continue;
        }
        // Sleeps until input arrives or waitMs has passed. The time limit lets done() be asked
        // again even when its answer changes without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    }
}

RECT DialogUnitsToPixels(HWND hDialog, int x, int y, int cx, int cy) {
    RECT rect{x, y, x + cx, y + cy};
    // Both corners are converted rather than the width and height, so controls that share an edge
    // in dialog units also share it in pixels. The scale depends on the dialog's font.
    MapDialogRect(hDialog, &rect);
    return rect;
}

namespace {

// The colours of an XPM image by their key, and its rows.
struct Xpm {
    int width = 0;
    int height = 0;
    // Stored row by row from the top: pixel (x, y) is at y * width + x.
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB; alpha 0 for None
};

std::uint32_t NamedColour(const std::string& name) {
    if (name.size() == 7 && name[0] == '#') {
        // "#C0C0C0" becomes 0xFFC0C0C0; the top byte marks the pixel as opaque.
        return 0xFF000000u |
               static_cast<std::uint32_t>(std::strtoul(name.c_str() + 1, nullptr, 16));
    }
    if (name == "black") {
        return 0xFF000000u;
    }
    if (name == "white") {
        return 0xFFFFFFFFu;
    }
    return 0; // None, and names this reader does not know
}

Xpm ReadXpm(XpmImage xpm) {
    Xpm image;
    int colours = 0;
    int perPixel = 1;
    std::istringstream header(xpm[0]);
    // A header of "16 16 3 1" means 16 by 16 pixels, three colours and one character a pixel. The
    // colour lines then are strings 1 to 3, and the rows begin at string 4.
    header >> image.width >> image.height >> colours >> perPixel;
    std::map<std::string, std::uint32_t> table;
    for (int i = 0; i < colours; ++i) {
        const std::string line = xpm[1 + i];
        // The key is cut out by position, because a blank can be a key and reading it from a
        // stream would skip it.
        const std::string key = line.substr(0, static_cast<std::size_t>(perPixel));
        std::istringstream rest(line.substr(static_cast<std::size_t>(perPixel)));
        std::string kind;
        std::string value;
        rest >> kind >> value;
        table[key] = NamedColour(value);
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const char* row = xpm[1 + colours + y];
        for (int x = 0; x < image.width; ++x) {
            const std::string key(row + static_cast<std::size_t>(x) * perPixel,
                                  static_cast<std::size_t>(perPixel));
            const auto it = table.find(key);
            // A key missing from the table makes a clear pixel.
            image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                it != table.end() ? it->second : 0;
        }
    }
    return image;
}

HBITMAP MakeBitmap(const Xpm& image, const std::function<std::uint32_t(std::uint32_t)>& map) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    // With 32 bits a pixel the rows have no padding, so one running index serves both arrays.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        out[i] = map(image.pixels[i]);
    }
    return bitmap;
}

} // namespace

HBITMAP BitmapFromXpm(XpmImage xpm, bool mapFaceColour, bool greyed) {
    if (xpm == nullptr) {
        return nullptr;
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF has red in its lowest byte while the pixels have blue there, so the channels are
    // put together anew.
    const std::uint32_t faceArgb =
        0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    return MakeBitmap(ReadXpm(xpm), [&](std::uint32_t p) {
        // Tested before the greying, so that the background keeps exactly the button face colour;
        // CToolBar's masked image lists use that colour to find what is clear.
        if ((p >> 24) == 0 || (mapFaceColour && (p & 0xFFFFFF) == 0xC0C0C0)) {
            return faceArgb;
        }
        if (greyed) {
            // Brightness is weighted by channel and squeezed into the upper half of the range:
            // black gives 128, pure red 128 + 7650 / 200 = 166 and white 255.
            const std::uint32_t light =
                128 + (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 200;
            return 0xFF000000u | (light << 16) | (light << 8) | light;
        }
        return p;
    });
}

HICON IconFromXpm(XpmImage xpm) {
    if (xpm == nullptr) {
        return nullptr;
    }
    const Xpm image = ReadXpm(xpm);
    // Clear pixels must be black here: where the mask is set, the colour is combined with the
    // screen by exclusive or, and anything else would tint the background.
    HBITMAP colour = MakeBitmap(image, [](std::uint32_t p) { return (p >> 24) == 0 ? 0u : p; });
    // The mask: set where the image is clear.
    std::vector<BYTE> maskBits(static_cast<std::size_t>((image.width + 15) / 16 * 2) * image.height,
                               0);
    // Each mask row is padded to whole 16-bit words: a width of 20 gives 35 / 16 * 2 = 4 bytes.
    const int stride = (image.width + 15) / 16 * 2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if ((image.pixels[static_cast<std::size_t>(y) * image.width + x] >> 24) == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second
                // byte.
                maskBits[static_cast<std::size_t>(y) * stride + x / 8] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // The icon has its own copies of both bitmaps, so these are deleted here; the icon itself is
    // left to the caller.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

} // namespace win32

#pragma once

// The Windows half's own header: the system's headers, after the framework's,
// with the macros taken back that would rename the framework's own names
// (SendMessage, MessageBox, CREATESTRUCT and the like). Code here calls the
// system's wide functions by their W names. Include it last.

#include "framework/ResourceData.h"
#include "framework/WinDefs.h"

// The framework's structures of the system's names are renamed in every file
// (CreateStruct.h, FileDialog.h); the system's keep theirs here.
#pragma push_macro("CREATESTRUCT")
#pragma push_macro("LPCREATESTRUCT")
#pragma push_macro("OPENFILENAME")
#undef CREATESTRUCT
#undef LPCREATESTRUCT
#undef OPENFILENAME

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#undef CREATESTRUCT
#undef LPCREATESTRUCT
#undef OPENFILENAME
#pragma pop_macro("CREATESTRUCT")
#pragma pop_macro("LPCREATESTRUCT")
#pragma pop_macro("OPENFILENAME")

#undef SendMessage
#undef PostMessage
#undef MessageBox
#undef GetWindowText
#undef SetWindowText
#undef LoadBitmap
#undef LoadIcon
#undef LoadMenu
#undef LoadAccelerators
#undef LoadString
#undef GetCurrentDirectory
#undef LVCOLUMN
#undef MAKEINTRESOURCE
#undef IS_INTRESOURCE
#undef DrawText
#undef GetObject
#undef GetFileTitle
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <functional>
#include <string>

namespace win32 {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string TextOf(HWND hWnd);
// The path made absolute the system's way; the path itself when it cannot be.
std::string FullPath(const std::string& path);

HINSTANCE Instance();

// The hidden window of the interface thread: calls handed over by other
// threads and work queued for later arrive here as posted messages.
// Made by CInterfaceThread::Prepare.
HWND InterfaceWindow();
// Runs fn on the interface thread from its message loop, later; dropped when
// the interface window is gone.
void PostToInterface(std::function<void()> fn);
// Registered once: the window classes of the frame, the view and the
// interface window, and the common controls.
void RegisterClasses();

// The window class names of the framework's own windows.
inline constexpr wchar_t kFrameClass[] = L"VeskFrame";
inline constexpr wchar_t kViewClass[] = L"VeskView";

// Messages of the framework's own windows.
inline constexpr UINT kRunPostedMessage = WM_APP + 1;
inline constexpr UINT kRunCallsMessage = WM_APP + 2;

// Runs the message loop until done() holds (checked after each message and
// at least every waitMs), dispatching everything that comes; accelerators of
// the main frame apply. WM_QUIT ends it early and is posted again.
void PumpUntil(const std::function<bool()>& done, DWORD waitMs = 100);
// Hands one message to the main frame's accelerators; true when it was one.
bool TranslateFrameAccelerator(MSG& msg);
// A report list's custom draw (NM_CUSTOMDRAW from a list view, to its
// parent): a text too long for its column is drawn shortened in the middle,
// so that both ends of a name show (a piece's number at its end). The other
// cells are drawn as the system draws them.
bool IsListView(HWND hWnd);
LRESULT DrawListText(NMLVCUSTOMDRAW& draw);
// For tests: called with each cell's text as DrawListText has it drawn
// (shortened or whole), while set.
std::function<void(HWND list, int item, int subItem, const std::string& shown)>& ListTextDrawn();

// The dialog font's base units, for a dialog window.
RECT DialogUnitsToPixels(HWND hDialog, int x, int y, int cx, int cy);

// Images from XPM text: a 32-bit bitmap (the colour None, and with
// mapFaceColour #C0C0C0 too, become the button face; greyed, every other
// colour becomes a light grey of its brightness, as a disabled button shows
// it), an icon.
HBITMAP BitmapFromXpm(XpmImage xpm, bool mapFaceColour, bool greyed = false);
HICON IconFromXpm(XpmImage xpm);

} // namespace win32

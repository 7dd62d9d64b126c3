// vesk.exe splits its command line itself (shell32 stays unloaded at the
// start): each line gives the arguments written here and the ones the
// system's CommandLineToArgvW gives.
#include "shell/win32/CommandLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> SystemSplit(const std::wstring& line) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    std::vector<std::wstring> args;
    if (argv != nullptr) {
        args.assign(argv, argv + argc);
        LocalFree(argv);
    }
    return args;
}

struct Case {
    const wchar_t* line;
    std::vector<std::wstring> args;
};

const Case kCases[] = {
    // The program's name: quoted up to the next quote, with no backslash rule.
    {L"vesk.exe", {L"vesk.exe"}},
    {L"\"C:\\Program Files\\Vesk\\vesk.exe\"", {L"C:\\Program Files\\Vesk\\vesk.exe"}},
    {L"\"C:\\Vesk\\\"x", {L"C:\\Vesk\\", L"x"}},
    {L"C:\\Vesk\\vesk.exe\tphotos.vsk", {L"C:\\Vesk\\vesk.exe", L"photos.vsk"}},
    // What the file type's open command gives, and blanks between arguments.
    {L"\"Z:\\v\\vesk.exe\" --from-desktop \"Z:\\My Disks\\photos.vsk\"",
     {L"Z:\\v\\vesk.exe", L"--from-desktop", L"Z:\\My Disks\\photos.vsk"}},
    {L"vesk.exe   a \t b   ", {L"vesk.exe", L"a", L"b"}},
    {L"vesk.exe \"\"", {L"vesk.exe", L""}},
    {L"vesk.exe \"\" \"\"", {L"vesk.exe", L"", L""}},
    // Backslashes: kept unless before a quote; 2n + quote, 2n+1 + quote.
    {L"vesk.exe C:\\a\\b\\", {L"vesk.exe", L"C:\\a\\b\\"}},
    {L"vesk.exe \"C:\\a b\\\\\"", {L"vesk.exe", L"C:\\a b\\"}},
    {L"vesk.exe a\\\"b", {L"vesk.exe", L"a\"b"}},
    {L"vesk.exe a\\\\\\\"b", {L"vesk.exe", L"a\\\"b"}},
    {L"vesk.exe a\\\\\\\\\"b c\"", {L"vesk.exe", L"a\\\\b c"}},
    {L"vesk.exe \\\\server\\share\\x.vsk", {L"vesk.exe", L"\\\\server\\share\\x.vsk"}},
    // Quotes inside an argument, doubled and tripled.
    {L"vesk.exe a\"b c\"d", {L"vesk.exe", L"ab cd"}},
    {L"vesk.exe \"a\"\"b\"", {L"vesk.exe", L"a\"b"}},
    {L"vesk.exe \"a\"\"b c\"", {L"vesk.exe", L"a\"b", L"c"}},
    {L"vesk.exe \"\"\"a\"\"\"", {L"vesk.exe", L"\"a\""}},
    {L"vesk.exe \"\"\"\" x", {L"vesk.exe", L"\" x"}},
    {L"vesk.exe a\\\"\"b c\"", {L"vesk.exe", L"a\"b c"}},
    {L"vesk.exe \"unclosed part", {L"vesk.exe", L"unclosed part"}},
    // Text beyond the basic plane, as the wide line carries it.
    {L"vesk.exe \"Z:\\\u00e9t\u00e9\\\U0001F4BE.vsk\"",
     {L"vesk.exe", L"Z:\\\u00e9t\u00e9\\\U0001F4BE.vsk"}},
};

TEST(CommandLineTest, SplitsAsTheSystemDoes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "line: " << testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
        EXPECT_EQ(SplitCommandLine(c.line), SystemSplit(c.line));
    }
}

TEST(CommandLineTest, ThisProgramsOwnLine) {
    EXPECT_EQ(SplitCommandLine(GetCommandLineW()), SystemSplit(GetCommandLineW()));
}

} // namespace

// The description-file type in the user's shell: the keys and values
// Explorer reads, written once and left alone while they hold. The
// program's registry goes to a scratch key of the run (HKEY_CURRENT_USER
// redirected), never to the user's own classes.
#include "shell/win32/ShellFileTypes.h"

#include "framework/win32/Win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kScratch =
    L"Software\\Vesk Tests\\Types " + std::to_wstring(GetCurrentProcessId());
const std::wstring kProgram = L"C:\\Program Files\\Vesk\\vesk.exe";

// The REG_SZ data of a value, "<missing>" or "<type N>" when it is not one.
std::wstring Data(const std::wstring& keyPath, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return L"<missing>";
    }
    if (type != REG_SZ) {
        return L"<type " + std::to_wstring(type) + L">";
    }
    return buffer;
}

class ShellFileTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratch.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &m_scratch, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, m_scratch), ERROR_SUCCESS);
    }
    void TearDown() override {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_scratch);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Vesk Tests");
    }

    HKEY m_scratch = nullptr;
    const std::vector<CShellFileTypes::CValue> m_values =
        CShellFileTypes::Values(kProgram, ".vsk", "Vesk.Document", "Vesk Archive");
};

TEST_F(ShellFileTypesTest, ExplorerFindsTheTypeItsIconAndItsOpenCommand) {
    bool bChanged = false;
    ASSERT_TRUE(CShellFileTypes::Register(m_values, &bChanged));
    EXPECT_TRUE(bChanged);
    const struct {
        const wchar_t* key;
        const wchar_t* name;
        std::wstring data;
    } expected[] = {
        {L"Software\\Classes\\.vsk", L"", L"Vesk.Document"},
        {L"Software\\Classes\\.vsk\\ShellNew", L"NullFile", L""},
        {L"Software\\Classes\\Vesk.Document", L"", L"Vesk Archive"},
        {L"Software\\Classes\\Vesk.Document\\DefaultIcon", L"", kProgram + L",1"},
        {L"Software\\Classes\\Vesk.Document\\shell\\open\\command", L"",
         L"\"C:\\Program Files\\Vesk\\vesk.exe\" --from-desktop \"%1\""},
    };
    for (const auto& value : expected) {
        EXPECT_EQ(Data(value.key, value.name), value.data) << win32::Narrow(value.key);
    }
    // No DDE: Explorer starts the program for every file.
    EXPECT_EQ(Data(L"Software\\Classes\\Vesk.Document\\shell\\open\\ddeexec", L""), L"<missing>");
}

TEST_F(ShellFileTypesTest, EveryStartPutsBackWhatDiffersAndOnlyThat) {
    ASSERT_TRUE(CShellFileTypes::Register(m_values));
    bool bChanged = true;
    ASSERT_TRUE(CShellFileTypes::Register(m_values, &bChanged));
    EXPECT_FALSE(bChanged); // nothing written, the shell not told

    // Another program took the extension, and the command points elsewhere.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.vsk", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring other = L"Other.Archive";
    RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                   static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    const std::vector<CShellFileTypes::CValue> moved =
        CShellFileTypes::Values(L"D:\\Vesk\\vesk.exe", ".vsk", "Vesk.Document", "Vesk Archive");
    ASSERT_TRUE(CShellFileTypes::Register(moved, &bChanged));
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(Data(L"Software\\Classes\\.vsk", L""), L"Vesk.Document");
    EXPECT_EQ(Data(L"Software\\Classes\\Vesk.Document\\shell\\open\\command", L""),
              L"\"D:\\Vesk\\vesk.exe\" --from-desktop \"%1\"");
    EXPECT_EQ(Data(L"Software\\Classes\\Vesk.Document\\DefaultIcon", L""), L"D:\\Vesk\\vesk.exe,1");
}

} // namespace

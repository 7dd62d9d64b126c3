// The profile store on Windows: the settings as registry values under
// HKEY_CURRENT_USER\Software\<key>\<title>, read back as the frame reads them.
// HKEY_CURRENT_USER is redirected to a scratch key of this run for the
// whole program, so nothing here reaches the user's own settings.
#include "framework/win32/RegistryProfile.h"
#include "framework/WinApp.h"

#include "framework/win32/Win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The process id in the name keeps two runs at the same time from sharing, and clearing, one
// scratch key.
const std::wstring kScratch =
    L"Software\\Vesk Tests\\Profile " + std::to_wstring(GetCurrentProcessId());

// What a value holds, byte for byte, as RegQueryValueEx gives it.
struct RawValue {
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Asks the registry directly instead of going through m_app, so a test sees what is stored and not
// what the profile store makes of it. A missing key and a missing value both come back as
// ERROR_FILE_NOT_FOUND in status, with bytes left empty.
RawValue Query(const std::wstring& keyPath, const std::wstring& name) {
    RawValue raw;
    HKEY key = nullptr;
    raw.status = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key);
    if (raw.status != ERROR_SUCCESS) {
        return raw;
    }
    DWORD size = 0;
    // With no buffer given, the call tells the type and the size in bytes; the second call then
    // fills a buffer of that size.
    raw.status = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size);
    if (raw.status == ERROR_SUCCESS) {
        raw.bytes.resize(size);
        raw.status =
            RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.bytes.data(), &size);
        raw.bytes.resize(size);
    }
    RegCloseKey(key);
    return raw;
}

// Goes past m_app, so a test can plant what another program might leave: a REG_DWORD of two bytes,
// or a string without its zero. When the key cannot be made, the ASSERT_EQ leaves only this
// function; the calling test goes on.
void Put(const std::wstring& keyPath, const std::wstring& name, DWORD type,
         const std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Low byte first, as Windows stores a REG_DWORD: 65537 is 0x00010001 and gives 01 00 01 00.
std::vector<BYTE> Dword(std::uint32_t value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// The length comes from size() and not from a search for a zero, so a zero inside the text is
// kept. Reading one unit past the text is allowed because c_str() ends in a zero: L"430" gives 8
// bytes with it and 6 without.
std::vector<BYTE> Utf16(const std::wstring& text, bool bWithZero) {
    const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
    return {first, first + (text.size() + (bWithZero ? 1 : 0)) * sizeof(wchar_t)};
}

// Both paths are spelt out instead of being asked of CRegistryProfile, so a path that changes
// there fails here.
const std::wstring kCore = L"Software\\Orvane Software\\Vesk\\Core";
const std::wstring kSettings = L"Software\\Orvane Software\\Vesk\\Settings";

class RegistryProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scratch key has to be made before the redirection, while HKEY_CURRENT_USER still
        // means the user's own key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratch.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &m_scratch, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, m_scratch), ERROR_SUCCESS);
        m_app.SetRegistryKey("Orvane Software");
    }
    void TearDown() override {
        // Undone first: kScratch is a path below the real HKEY_CURRENT_USER, and the deletions
        // further down would not find it through the redirected one.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        // What the test wrote went below the scratch key, not the user's own.
        HKEY written = nullptr;
        // Looks below m_scratch by its handle, which stays valid without the redirection.
        EXPECT_EQ(
            RegOpenKeyExW(m_scratch, L"Software\\Orvane Software\\Vesk", 0, KEY_READ, &written),
            m_bWrote ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        if (written != nullptr) {
            RegCloseKey(written);
        }
        RegCloseKey(m_scratch);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch.c_str());
        // RegDeleteKeyW refuses a key that has subkeys, so the shared parent stays while another
        // run still has its scratch key there.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Vesk Tests");
    }

    HKEY m_scratch = nullptr;
    // A test that must leave the registry untouched sets this to false; TearDown then expects the
    // application's key to be missing.
    bool m_bWrote = true;
    CWinApp m_app{"Vesk"};
};

TEST_F(RegistryProfileTest, SettingsAreValuesOfTheAppKeyByteForByte) {
    EXPECT_EQ(CRegistryProfile("Orvane Software", "Vesk").AppKeyPath(),
              L"Software\\Orvane Software\\Vesk");
    EXPECT_TRUE(m_app.WriteProfileString("Core", "Program ID", "Vesk Version 1.23"));
    EXPECT_TRUE(m_app.WriteProfileInt("Core", "Save Settings", 1));
    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "WinPosX", -20));
    // 65537 needs more than 16 bits; cut down to them it would read back as 1.
    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "Max Memory", 65537));

    const RawValue marker = Query(kCore, L"Program ID");
    ASSERT_EQ(marker.status, ERROR_SUCCESS);
    EXPECT_EQ(marker.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(marker.bytes, Utf16(L"Vesk Version 1.23", true)); // with its terminating zero
    // The bits are those of the signed number in two's complement: -20 is 2^32 - 20, which is
    // 0xFFFFFFEC.
    const struct {
        std::wstring key, name;
        std::uint32_t bits;
    } numbers[] = {
        {kCore, L"Save Settings", 1},
        {kSettings, L"WinPosX", 0xFFFFFFECu},
        {kSettings, L"Max Memory", 65537},
    };
    for (const auto& number : numbers) {
        const RawValue raw = Query(number.key, number.name);
        ASSERT_EQ(raw.status, ERROR_SUCCESS) << win32::Narrow(number.name);
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(raw.bytes, Dword(number.bits));
    }

    // The defaults given below differ from the stored numbers, so a read that falls back to its
    // default cannot pass for a good one.
    EXPECT_EQ(m_app.GetProfileString("Core", "Program ID"), "Vesk Version 1.23");
    EXPECT_EQ(m_app.GetProfileInt("Core", "Save Settings", 7), 1);
    EXPECT_EQ(m_app.GetProfileInt("Settings", "WinPosX", 105), -20);
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Max Memory", 1), 65537);
}

TEST_F(RegistryProfileTest, ValuesOthersWroteReadAsTheirBitsOrTheDefault) {
    Put(kSettings, L"WinPosY", REG_DWORD, Dword(0x80000000u));
    Put(kSettings, L"WinPosCX", REG_SZ, Utf16(L"430", true));
    Put(kSettings, L"WinPosCY", REG_BINARY, Dword(350));
    Put(kSettings, L"Short", REG_DWORD, {1, 0});
    Put(kCore, L"Program ID", REG_SZ, Utf16(L"Vesk Version 1.22", false)); // no zero at the end
    // The count of 5 is needed, as the constructor would otherwise stop at the first zero. Six
    // units are stored with the closing zero, and reading ends at the inner one.
    Put(kCore, L"Twice", REG_SZ, Utf16(std::wstring(L"ab\0cd", 5), true));
    Put(kCore, L"Number", REG_DWORD, Dword(1));
    // With its zero this takes 80002 bytes, so a reader with a small fixed buffer would cut it
    // short or fail.
    const std::wstring longText(40000, L'x');
    Put(kCore, L"Long", REG_SZ, Utf16(longText, true));
    Put(kCore, L"Named", REG_SZ, Utf16(L"\u00dcbertr\u00e4ger", true));

    // WinPosCX is asked twice because its text "430" equals the first default; only the second
    // default, -1, shows that the string was not parsed. The last two rows are a missing value in
    // a key that exists and a missing key.
    const struct {
        const char* section;
        const char* entry;
        int nDefault;
        int expected;
    } numbers[] = {
        {"Settings", "WinPosY", 115, INT32_MIN}, // the top bit read signed
        {"Settings", "WinPosCX", 430, 430},      // a string is not a number
        {"Settings", "WinPosCX", -1, -1},
        {"Settings", "WinPosCY", -1, -1}, // nor are four bytes of another type
        {"Settings", "Short", 99, 99},    // nor two bytes
        {"Settings", "WinPosX", 105, 105},
        {"Nowhere", "WinPosX", 105, 105},
    };
    for (const auto& number : numbers) {
        EXPECT_EQ(m_app.GetProfileInt(number.section, number.entry, number.nDefault),
                  number.expected)
            << number.section << " / " << number.entry;
    }
    EXPECT_EQ(m_app.GetProfileString("Core", "Program ID"), "Vesk Version 1.22");
    EXPECT_EQ(m_app.GetProfileString("Core", "Twice"), "ab");
    EXPECT_EQ(m_app.GetProfileString("Core", "Number", "none"), "none");
    EXPECT_EQ(m_app.GetProfileString("Core", "Missing", "none"), "none");
    EXPECT_EQ(m_app.GetProfileString("Core", "Long"), std::string(40000, 'x'));
    // The literal is split after \x9c because a hex escape takes in every hex digit that follows,
    // and the b and e of the name are such digits.
    EXPECT_EQ(m_app.GetProfileString("Core", "Named"), "\xc3\x9c"
                                                       "bertr\xc3\xa4ger");
}

TEST_F(RegistryProfileTest, RemovingTakesAValueOrASectionAndNothingElse) {
    m_app.WriteProfileInt("Core", "Save Settings", 0);
    m_app.WriteProfileInt("Core", "Save Window Settings", 2);
    m_app.WriteProfileInt("Settings", "WinPosX", 10);

    EXPECT_TRUE(m_app.RemoveProfileValue("Core", "Save Settings"));
    EXPECT_TRUE(m_app.RemoveProfileValue("Core", "Save Settings")); // gone already
    EXPECT_TRUE(m_app.RemoveProfileValue("Nowhere", "Save Settings"));
    EXPECT_EQ(Query(kCore, L"Save Settings").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(m_app.GetProfileInt("Core", "Save Window Settings", 1), 2);

    // The section still holds "Save Window Settings" here, so removing it has to work on a key
    // that is not empty. The second call finds no key and still counts as success.
    EXPECT_TRUE(m_app.RemoveProfileSection("Core"));
    EXPECT_TRUE(m_app.RemoveProfileSection("Core"));
    HKEY core = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kCore.c_str(), 0, KEY_READ, &core),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(m_app.GetProfileInt("Settings", "WinPosX", 105), 10);
}

// The main check is in TearDown: with m_bWrote false it fails if a read, or the removal of a value
// that is not there, has created the application's key.
TEST_F(RegistryProfileTest, ReadingMakesNoKey) {
    m_bWrote = false;
    EXPECT_EQ(m_app.GetProfileInt("Core", "Save Settings", 1), 1);
    EXPECT_EQ(m_app.GetProfileString("Core", "Program ID"), "");
    EXPECT_TRUE(m_app.RemoveProfileValue("Core", "Program ID"));
}

} // namespace

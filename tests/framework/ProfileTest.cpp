/*
 * Checks that CWinApp's profile calls store numbers and strings, fall back to the caller's default
 * for missing or damaged values, and remove single values or whole sections. The fixture points
 * the platform's settings store at a scratch place before SetRegistryKey is called; the tests then
 * write through the application, or plant raw values past it, and read back through GetProfileInt
 * and GetProfileString. Defaults are chosen to differ from the stored values, so a fallback can't
 * be mistaken for a successful read.
 */
#include "framework/WinApp.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "framework/win32/Win32.h"

#include <string>
#else
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#endif

#include <cstdint>
#include <utility>

namespace {

// The settings of a run of its own: on Linux a per-user file in a
// temporary folder, on Windows the registry with HKEY_CURRENT_USER redirected
// to a scratch key of the run. Nothing reaches the user's own settings.
class ProfileTest : public ::testing::Test {
protected:
#ifdef _WIN32
    void SetUp() override {
        // The scratch key has to be created while HKEY_CURRENT_USER still means the real one; the
        // override below then sends the application's accesses into it.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratch.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &scratch, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch), ERROR_SUCCESS);
        app.SetRegistryKey("Orvane Software");
    }
    void TearDown() override {
        // Passing null ends the redirection. This must come first, or the deletions below would
        // look for the scratch path inside the scratch key itself.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(scratch);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch.c_str());
        // Removes the shared parent key if it is empty. RegDeleteKeyW refuses a key that has
        // subkeys, so another run still at work keeps its own.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Vesk Tests");
    }
    // Whether the program's key holds what was written.
    bool StoreExists() const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(scratch, L"Software\\Orvane Software\\Vesk", 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }
    // Values another program left in the settings' key: of the wrong type, or
    // too wide for a number of 32 bits.
    void PlantDamagedSettings() const {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(scratch, L"Software\\Orvane Software\\Vesk\\Settings", 0, nullptr,
                                  0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const auto text = [key](const wchar_t* name, const std::wstring& value) {
            // The size is in bytes and includes the closing null: "abc" takes (3 + 1) * 2 = 8
            // bytes.
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        };
        text(L"WinPosX", L"abc");
        text(L"WinPosY", L"12x");
        text(L"WinPosCX", L"");
        const DWORD all = 4294967295u;
        RegSetValueExW(key, L"WinPosCY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&all),
                       sizeof all);
        const std::uint64_t huge = 99999999999ull;
        RegSetValueExW(key, L"Huge", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&huge),
                       sizeof huge);
        RegCloseKey(key);
    }
    // The process id keeps test programs that run at the same time out of each other's keys.
    const std::wstring kScratch =
        L"Software\\Vesk Tests\\Profile " + std::to_wstring(GetCurrentProcessId());
    HKEY scratch = nullptr;
#else
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // This path is a setting of the whole process, so each test points it at its own folder
        // before the application uses the store.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        app.SetRegistryKey("Orvane Software");
    }
    QString File() const {
        return dir.filePath("Orvane Software/Vesk.conf");
    }
    bool StoreExists() const {
        return QFile::exists(File());
    }
    // A file another program left: numbers that are no numbers, or too wide.
    void PlantDamagedSettings() const {
        QFile file(File());
        // Opening a QFile for writing does not create missing folders, and nothing has been stored
        // yet that would have made this one.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Orvane Software")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nWinPosX=abc\nWinPosY=12x\nWinPosCX=\nWinPosCY=4294967295\n"
                   "Huge=99999999999\n");
    }
    QTemporaryDir dir;
#endif
    // Declared after the temporary folder, so it is destroyed first, while that folder still
    // exists.
    CWinApp app{"Vesk"};
};

TEST_F(ProfileTest, ValuesRoundTripThroughThePerUserFile) {
    // The values cover negative numbers, zero, one above 16 bits (65537) and both ends of the
    // 32-bit range.
    const std::pair<const char*, int> numbers[] = {{"WinPosX", -20},      {"WinPosY", 115},
                                                   {"Max Memory", 65537}, {"Zero", 0},
                                                   {"Least", INT32_MIN},  {"Most", INT32_MAX}};
    for (const auto& [name, value] : numbers) {
        EXPECT_TRUE(app.WriteProfileInt("Settings", name, value));
    }
    EXPECT_TRUE(app.WriteProfileString("Core", "Program ID", "Vesk Version 1.23"));
    ASSERT_TRUE(StoreExists());

    // A second application object with the same key and name does the reading, so the values can't
    // come from members of the first. The default of 7 is not among the numbers, which makes a
    // lost value show.
    CWinApp again{"Vesk"};
    again.SetRegistryKey("Orvane Software");
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(again.GetProfileInt("Settings", name, 7), value) << name;
    }
    EXPECT_EQ(again.GetProfileString("Core", "Program ID"), "Vesk Version 1.23");
}

TEST_F(ProfileTest, MissingAndDamagedValuesReadAsTheDefault) {
    PlantDamagedSettings();
    // A number with trailing letters is refused as a whole: "12x" gives 105, not 12. 4294967295 is
    // 2^32 - 1, whose 32 bits read as signed are -1, while 99999999999 does not fit 32 bits and
    // gives the default.
    const std::pair<const char*, int> cases[] = {
        {"WinPosX", 105},  {"WinPosY", 105},
        {"WinPosCX", 105}, {"WinPosCY", -1}, // a value stored as unsigned 32 bits reads back signed
        {"Huge", 105},     {"Missing", 105}};
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(app.GetProfileInt("Settings", name, 105), expected) << name;
    }
    EXPECT_EQ(app.GetProfileString("Core", "Program ID", ""), "");
}

TEST_F(ProfileTest, ValuesAndSectionsCanBeRemoved) {
    app.WriteProfileInt("Core", "Save Settings", 0);
    app.WriteProfileInt("Settings", "WinPosX", 3);
    app.WriteProfileInt("Settings", "WinPosY", 4);
    app.RemoveProfileValue("Settings", "WinPosX");
    EXPECT_EQ(app.GetProfileInt("Settings", "WinPosX", 105), 105);
    EXPECT_EQ(app.GetProfileInt("Settings", "WinPosY", 115), 4);
    app.RemoveProfileSection("Settings");
    EXPECT_EQ(app.GetProfileInt("Settings", "WinPosY", 115), 115);
    // The stored 0 differs from the default of 1, so this shows that removing one section left the
    // other alone.
    EXPECT_EQ(app.GetProfileInt("Core", "Save Settings", 1), 0);
}

} // namespace

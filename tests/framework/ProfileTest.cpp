#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        app.SetRegistryKey("Orvane Software");
    }
    QString File() const { return dir.filePath("Orvane Software/Vesk.conf"); }
    QTemporaryDir dir;
    CWinApp app{"Vesk"};
};

TEST_F(ProfileTest, ValuesRoundTripThroughThePerUserFile) {
    const std::pair<const char*, int> numbers[] = {{"WinPosX", -20},      {"WinPosY", 115},
                                                   {"Max Memory", 65537}, {"Zero", 0},
                                                   {"Least", INT32_MIN},  {"Most", INT32_MAX}};
    for (const auto& [name, value] : numbers) {
        EXPECT_TRUE(app.WriteProfileInt("Settings", name, value));
    }
    EXPECT_TRUE(app.WriteProfileString("Core", "Program ID", "Vesk Version 1.23"));
    ASSERT_TRUE(QFile::exists(File()));

    CWinApp again{"Vesk"};
    again.SetRegistryKey("Orvane Software");
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(again.GetProfileInt("Settings", name, 7), value) << name;
    }
    EXPECT_EQ(again.GetProfileString("Core", "Program ID"), "Vesk Version 1.23");
}

TEST_F(ProfileTest, MissingAndDamagedValuesReadAsTheDefault) {
    {
        QFile file(File());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Orvane Software")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nWinPosX=abc\nWinPosY=12x\nWinPosCX=\nWinPosCY=4294967295\n"
                   "Huge=99999999999\n");
    }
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
    EXPECT_EQ(app.GetProfileInt("Core", "Save Settings", 1), 0);
}

} // namespace

// The window's tests on Windows: the settings' profile and the home in a
// folder of the run's own, removed at the end, and a test seam that fails a
// test on any modal it did not script.
#include "TempDir.h"

#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Every test starts with an empty seam, nothing recorded, nothing scripted,
// and with no settings, as at a user's first start.
class SeamReset : public ::testing::EmptyTestEventListener {
public:
    explicit SeamReset(std::filesystem::path settings) : m_settings(std::move(settings)) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        CTestSeam::Get().Reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_settings, ignored);
    }
    std::filesystem::path m_settings;
};

void SetFolder(const wchar_t* variable, const std::wstring& path) {
    SetEnvironmentVariableW(variable, path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No test reads or writes the user's own settings: the profile file is
    // kept under APPDATA, which points into the run's folder.
    const testing_support::TempDir home;
    const std::wstring root = testing_support::PathOf(home.Path()).wstring();
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\LocalAppData").c_str(), nullptr);
    SetFolder(L"USERPROFILE", root);
    SetFolder(L"APPDATA", root + L"\\AppData");
    SetFolder(L"LOCALAPPDATA", root + L"\\LocalAppData");

    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new SeamReset(root + L"\\AppData\\Orvane Software"));
    return RUN_ALL_TESTS();
}

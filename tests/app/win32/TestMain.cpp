// The window's tests on Windows: the settings under a scratch registry key of
// the run's own that stands in for the current user's, the home in a folder of
// the run's own, both removed at the end, and a test seam that fails a test on
// any modal it did not script.
#include "TempDir.h"

#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace {

// Every test starts with an empty seam, nothing recorded, nothing scripted,
// and with no settings, as at a user's first start.
class SeamReset : public ::testing::EmptyTestEventListener {
public:
    explicit SeamReset(HKEY user) : m_user(user) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        CTestSeam::Get().Reset();
        RegDeleteTreeW(m_user, L"Software");
    }
    HKEY m_user;
};

// The key that stands in for HKEY_CURRENT_USER while the tests run.
const wchar_t kScratch[] = L"Software\\Vesk Tests\\Window";

void SetFolder(const wchar_t* variable, const std::wstring& path) {
    SetEnvironmentVariableW(variable, path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No test reads or writes the user's own settings: the registry's current
    // user is a scratch key while the tests run.
    HKEY scratch = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &scratch, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, scratch) != ERROR_SUCCESS) {
        return 2;
    }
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset(scratch));
    const int status = RUN_ALL_TESTS();
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(scratch);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Vesk Tests");
    return status;
}

// The framework's tests on Windows: an application object for the interface
// thread, and a test seam that fails a test on any modal it did not script.
#include "framework/TestSeam.h"
#include "framework/WinApp.h"
#include "framework/win32/Win32.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test starts with an empty seam: nothing recorded, nothing scripted;
// and with an application object: a case's own program (FakeProgram) takes
// the place of the one made here and leaves none when it ends.
class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        CTestSeam::Get().Reset();
        if (AfxGetApp() == nullptr) {
            m_app = std::make_unique<CWinApp>("Vesk Tests");
            m_app->InitApplication();
        }
    }
    std::unique_ptr<CWinApp> m_app;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // As vesk.exe: what the window draws follows the system's scale.
    SetProcessDPIAware();
    CWinApp app("Vesk Tests");
    app.InitApplication();
    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}

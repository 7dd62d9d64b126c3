// The dialogs' tests on Windows: an application object for the interface
// thread, the program's dialog templates, and a test seam that fails a test
// on any modal it did not script.
#include "framework/TestSeam.h"
#include "framework/WinApp.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with an empty seam: nothing recorded, nothing scripted.
class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { CTestSeam::Get().Reset(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    CWinApp app("Vesk Tests");
    app.InitApplication();
    RegisterVeskDialogTemplates();
    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}

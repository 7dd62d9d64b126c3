#include "tests/support/GuiTestRunner.h"

#include "tests/support/TemporaryHome.h"

#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

namespace {

// Every test starts with an empty seam, nothing recorded, nothing scripted,
// and with no settings, as at a user's first start: what one case saved is
// never the next one's.
class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        CTestSeam::Get().Reset();
        // The temporary home's configuration folder (set before Qt started).
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (!config.isEmpty()) {
            QDir(config).removeRecursively();
        }
    }
};

} // namespace

int RunGuiTests(int argc, char** argv, const std::function<void()>& afterStart) {
    ::testing::InitGoogleTest(&argc, argv);
    const TemporaryHome home;
    if (!home.IsValid()) {
        return 2;
    }
    QApplication app(argc, argv);
    if (afterStart) {
        afterStart();
    }

    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}

#include "tests/support/GuiTestRunner.h"

#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Every test starts with an empty seam: nothing recorded, nothing scripted.
class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { CTestSeam::Get().Reset(); }
};

} // namespace

int RunGuiTests(int argc, char** argv, const std::function<void()>& afterStart) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root); // QTemporaryDir makes it 0700
    qputenv("QT_QPA_PLATFORM", "offscreen");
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

// The entry of the window tests: an offscreen application whose home,
// configuration, data and runtime folders are temporary (each test runs in a
// process of its own under ctest, so each gets its own), and a test seam that
// fails a test on any modal it did not script.
#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { CTestSeam::Get().Reset(); }
};

} // namespace

int main(int argc, char** argv) {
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

    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}

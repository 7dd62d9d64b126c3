// The test program's entry: an offscreen application whose settings and home
// lie in a temporary folder, and a test seam that fails a test on any modal
// the test did not script.
#include "framework/TestSeam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Every test starts with an empty seam: nothing recorded, nothing scripted.
class SeamReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { CTestSeam::Get().Reset(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);

    CTestSeam& seam = CTestSeam::Get();
    seam.Enable();
    seam.SetFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}

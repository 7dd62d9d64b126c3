#include "tests/support/TemporaryHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test of this program runs with its own empty home, configuration,
// data and runtime folders, set before Qt starts.
int main(int argc, char** argv) {
    const TemporaryHome home;
    if (!home.IsValid()) {
        return 2;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

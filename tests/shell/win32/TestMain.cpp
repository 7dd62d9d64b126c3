// The shell's tests on Windows: an application object, whose interface
// window takes the files handed over.
#include "framework/WinApp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    CWinApp app("Vesk Tests");
    app.InitApplication();
    return RUN_ALL_TESTS();
}

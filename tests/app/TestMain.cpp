/*
 * Hands the command line to RunGuiTests, whose result becomes the exit code.
 */
#include "tests/support/GuiTestRunner.h"

int main(int argc, char** argv) {
    return RunGuiTests(argc, argv);
}

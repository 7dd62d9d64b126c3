#pragma once

#include <functional>

// Runs the tests of a windowed test program: an offscreen application whose
// home, configuration, data and runtime folders are temporary, and a test seam
// that fails a test on any modal the test did not script. afterStart runs once
// the application exists, before the first test.
int RunGuiTests(int argc, char** argv, const std::function<void()>& afterStart = {});

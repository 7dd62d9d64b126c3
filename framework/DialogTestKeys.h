#pragma once

// For tests: the keys the dialog test driver presses (DialogTestDriver.h), the
// same on both halves of the framework.

namespace dialog_test {

enum class Keys { Home, End, Up, Down, Left, Right, Return, Escape, Delete, Backspace };

} // namespace dialog_test

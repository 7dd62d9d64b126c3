#pragma once

// The program's version as it shows it: `vesk-cli --version`, the about box.
// CMake checks it against project(VERSION) when it configures. The settings'
// own version markers are separate constants that must not follow this one.
inline constexpr char kVeskVersionText[] = "Vesk Version 1.23";

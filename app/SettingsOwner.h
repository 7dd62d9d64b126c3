#pragma once

class CVeskSettings;

// The owner of the program's settings (the main frame): the commands read and
// change them through it, and it resets them, window included.
class ISettingsOwner {
public:
    virtual ~ISettingsOwner() = default;

    virtual CVeskSettings& Settings() = 0;
    // Stores the defaults, puts the window back in the middle of the screen and
    // stores its place.
    virtual void ResetSettings() = 0;
};

#pragma once

// The progress bar the New and Unpack commands move: shown by the main frame
// over its status bar, from 0 to 100.
class IProgressDisplay {
public:
    virtual ~IProgressDisplay() = default;

    // Creates and shows the bar the first time; later calls do nothing.
    virtual void ShowProgressBar() = 0;
    // One step while the counted position is below 100.
    virtual void StepProgress() = 0;
    // Sets the bar and the counted position.
    virtual void SetProgress(int nPos) = 0;
};

#pragma once

namespace engine {
class CopyCounter;
}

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
    // While given a counter, the bar also moves within a piece: it is read on
    // a timer while a background step runs, and the bar moves on to the part
    // of the run the copy has done (never back, never behind the steps). The
    // next SetProgress, or a null counter, ends it.
    virtual void FollowCopy(const engine::CopyCounter* counter) = 0;
};

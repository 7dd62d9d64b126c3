#pragma once

class CArchiveEngine;
class IProgressDisplay;

// For one New or Unpack run: while it lives, the main frame's bar follows the
// bytes the engine copies (IProgressDisplay::FollowCopy), so that it moves
// within a piece and not only between pieces, however many pieces there are.
class CCopyProgress {
public:
    CCopyProgress(IProgressDisplay* display, CArchiveEngine& engine);
    ~CCopyProgress();
    CCopyProgress(const CCopyProgress&) = delete;
    CCopyProgress& operator=(const CCopyProgress&) = delete;

private:
    IProgressDisplay* m_display;
};

#pragma once

#include <QMargins>
#include <QSize>

#include <functional>

class QWidget;

// Gives a top-level window an outer size: its frame, title bar included, is
// that size, as the stored window size (WinPosCX, WinPosCY) means it.
//
// Qt sizes a window by its inside. The frame a window manager draws around
// it is known only once the manager has taken the window, after it is shown;
// before that the frame counts as nothing. So Apply sizes the inside by the
// frame known now, and keeps watching the window: when the frame becomes
// known (or changes) the inside is sized again, so that the outer size is
// the one asked for. Watching ends when anything else sizes the window (the
// user, the window manager, a maximise) or Apply is called again. Without a
// window manager there is no frame and outer and inner size are one.
//
// CWnd::MoveWindow and SetWindowPos apply a top-level window's size here, so
// a frame created at a stored size shows at that size, and saving the outer
// rectangle at close gives back the numbers it started with.
class COuterSize {
public:
    static void Apply(QWidget& window, QSize outer);

    // The frame around a top-level window: the distances from its outer
    // rectangle to its inner one.
    static QMargins FrameMargins(const QWidget& window);
    // Test seam: where the frame is learnt from (a window manager that tells
    // its frame late). An empty query restores the window's own geometry.
    using MarginsQuery = std::function<QMargins(const QWidget&)>;
    static void SetMarginsQuery(MarginsQuery query);
    // The inner size that gives this outer size around this frame.
    static QSize InnerSize(QSize outer, const QMargins& frame);
};

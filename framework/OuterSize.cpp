#include "framework/OuterSize.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

constexpr const char* kKeeperName = "vesk_outer_size";

// The window system's own word first: the widget's copy is brought up to
// date only when the window moves or is resized.
QMargins GeometryMargins(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) {
        return handle->frameMargins();
    }
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

COuterSize::MarginsQuery& Query() {
    static COuterSize::MarginsQuery query;
    return query;
}

// Lives on the window as a child; sizes its inside again while the frame is
// not yet what it was sized for, until something else sizes it.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget& window, QSize outer) : QObject(&window), m_window(window) {
        setObjectName(QLatin1String(kKeeperName));
        SetOuter(outer);
        window.installEventFilter(this);
    }

    void SetOuter(QSize outer) {
        m_outer = outer;
        m_frame = COuterSize::FrameMargins(m_window);
        m_asked = COuterSize::InnerSize(m_outer, m_frame);
        m_window.resize(m_asked);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_window) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Resize:
            if (static_cast<QResizeEvent*>(event)->size() != m_asked) {
                // Someone else gave it a size: that size stands.
                Stop();
                return false;
            }
            Check();
            break;
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
            Check();
            break;
        case QEvent::WindowStateChange:
            if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                Stop();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Check() {
        const QMargins frame = COuterSize::FrameMargins(m_window);
        if (frame == m_frame) {
            return;
        }
        m_frame = frame;
        m_asked = COuterSize::InnerSize(m_outer, m_frame);
        m_window.resize(m_asked);
    }

    void Stop() {
        m_window.removeEventFilter(this);
        deleteLater();
        setObjectName(QString());
    }

    QWidget& m_window;
    QSize m_outer;
    QMargins m_frame;
    QSize m_asked;
};

} // namespace

QMargins COuterSize::FrameMargins(const QWidget& window) {
    return Query() ? Query()(window) : GeometryMargins(window);
}

void COuterSize::SetMarginsQuery(MarginsQuery query) {
    Query() = std::move(query);
}

QSize COuterSize::InnerSize(QSize outer, const QMargins& frame) {
    return QSize(std::max(1, outer.width() - frame.left() - frame.right()),
                 std::max(1, outer.height() - frame.top() - frame.bottom()));
}

void COuterSize::Apply(QWidget& window, QSize outer) {
    // The native window is made first, so that a frame known already counts.
    window.winId();
    if (auto* keeper = window.findChild<OuterSizeKeeper*>(QLatin1String(kKeeperName),
                                                          Qt::FindDirectChildrenOnly)) {
        keeper->SetOuter(outer);
        return;
    }
    new OuterSizeKeeper(window, outer);
}

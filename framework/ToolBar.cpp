/*
 * Builds a frame's toolbar as a QToolBar with one QAction per command. Create makes and places the
 * bar, then LoadToolBar cuts the resource's bitmap into button images and registers each action
 * with the frame. The bar's style decides which texts the actions carry, so they are set again
 * whenever it changes. EnableDocking says where the user may move the bar, while DockIn puts it at
 * the side its style names.
 */
#include "framework/ToolBar.h"

#include "framework/CommandStrings.h"
#include "framework/FrameWnd.h"
#include "framework/ResourceTable.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

namespace {

// The toolbar bitmap's background: the light grey that the window system
// draws as the button's own face. Here the button's face shows through.
constexpr QRgb kBitmapBackground = qRgb(0xC0, 0xC0, 0xC0);

// The conversion gives every pixel an alpha channel and a 32-bit layout, which lets a scan line be
// read and written as QRgb values.
QPixmap WithBackgroundClear(const QPixmap& images) {
    QImage image = images.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only opaque pixels of exactly the background colour are cleared; a grey that differs
            // by one step stays.
            if (qAlpha(line[x]) == 255 && (line[x] & RGB_MASK) == (kBitmapBackground & RGB_MASK)) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

BOOL CToolBar::Create(CFrameWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    auto* bar = new QToolBar(pParentWnd->GetSafeHwnd());
    // Qt's QMainWindow tells toolbars apart by object name when it saves and restores its state,
    // so the name carries the bar's id.
    bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar stays fixed until EnableDocking allows it some side.
    bar->setMovable(false);
    bar->setFloatable(false);
    Attach(bar, true);
    JoinFrame(pParentWnd, nID, dwStyle);
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    // The first side found in the order bottom, left, right wins; with none of them the bar goes
    // to the top.
    if (dwStyle & CBRS_ALIGN_BOTTOM) {
        area = Qt::BottomToolBarArea;
    } else if (dwStyle & CBRS_ALIGN_LEFT) {
        area = Qt::LeftToolBarArea;
    } else if (dwStyle & CBRS_ALIGN_RIGHT) {
        area = Qt::RightToolBarArea;
    }
    if (auto* main = qobject_cast<QMainWindow*>(pParentWnd->GetSafeHwnd())) {
        main->addToolBar(area, bar);
    }
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

QToolBar* CToolBar::GetToolBar() const {
    return qobject_cast<QToolBar*>(GetSafeHwnd());
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    QToolBar* bar = GetToolBar();
    const ToolBarResource* res = CResourceTable::Get().FindToolBar(nIDResource);
    if (bar == nullptr || res == nullptr) {
        return FALSE;
    }
    const QPixmap bitmap = CResourceTable::Get().LoadBitmap(nIDResource);
    // Checked before any button is made, so a missing image leaves the bar as it was.
    if (bitmap.isNull()) {
        return FALSE;
    }
    const QPixmap images = WithBackgroundClear(bitmap);
    bar->setIconSize(QSize(res->width, res->height));
    // Counts images, not items, as separators have none in the bitmap. For items 5, 0, 7 at width
    // 16, command 7 takes the image at x = 16.
    int image = 0;
    for (UINT id : res->items) {
        if (id == ID_SEPARATOR) {
            bar->addSeparator();
            continue;
        }
        auto* action = new QAction(bar);
        action->setIcon(QIcon(images.copy(image * res->width, 0, res->width, res->height)));
        ++image;
        bar->addAction(action);
        // Separators are not stored, so a button's index here also skips them.
        m_buttons.push_back({id, action});
        if (CFrameWnd* frame = GetDockingFrame()) {
            frame->AddCommandAction(id, action);
        }
    }
    // Runs after the loop because it goes through m_buttons.
    ApplyTexts();
    return TRUE;
}

// The tooltip and fly-by bits may have changed, and the actions hold texts made from the old
// style.
void CToolBar::SetBarStyle(DWORD dwStyle) {
    CControlBar::SetBarStyle(dwStyle);
    ApplyTexts();
}

void CToolBar::ApplyTexts() {
    const DWORD style = GetBarStyle();
    for (const Button& button : m_buttons) {
        const CommandStrings texts = CommandStrings::Load(button.id);
        const QString tip =
            (style & CBRS_TOOLTIPS) ? QString::fromStdString(texts.tooltip) : QString();
        // The button's own text is only its tooltip: the words are in the image.
        button.action->setText(tip);
        // Text and tooltip are emptied together, because Qt falls back on an action's text when
        // its tooltip is empty.
        button.action->setToolTip(tip);
        button.action->setStatusTip((style & CBRS_FLYBY) ? QString::fromStdString(texts.prompt)
                                                         : QString());
    }
}

// Each side named in the style becomes an allowed area. With no side named, the bar can be neither
// moved nor floated.
void CToolBar::EnableDocking(DWORD dwDockStyle) {
    QToolBar* bar = GetToolBar();
    if (bar == nullptr) {
        return;
    }
    Qt::ToolBarAreas areas;
    if (dwDockStyle & CBRS_ALIGN_TOP) {
        areas |= Qt::TopToolBarArea;
    }
    if (dwDockStyle & CBRS_ALIGN_BOTTOM) {
        areas |= Qt::BottomToolBarArea;
    }
    if (dwDockStyle & CBRS_ALIGN_LEFT) {
        areas |= Qt::LeftToolBarArea;
    }
    if (dwDockStyle & CBRS_ALIGN_RIGHT) {
        areas |= Qt::RightToolBarArea;
    }
    bar->setAllowedAreas(areas);
    bar->setMovable(areas != Qt::ToolBarAreas());
    bar->setFloatable(areas != Qt::ToolBarAreas());
}

void CToolBar::DockIn(QMainWindow& main) {
    QToolBar* bar = GetToolBar();
    if (bar == nullptr) {
        return;
    }
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    const DWORD style = GetBarStyle();
    // All side bits are compared at once, unlike in Create: a style naming two sides matches none
    // of these and docks at the top.
    if ((style & CBRS_ALIGN_ANY) == CBRS_ALIGN_BOTTOM) {
        area = Qt::BottomToolBarArea;
    } else if ((style & CBRS_ALIGN_ANY) == CBRS_ALIGN_LEFT) {
        area = Qt::LeftToolBarArea;
    } else if ((style & CBRS_ALIGN_ANY) == CBRS_ALIGN_RIGHT) {
        area = Qt::RightToolBarArea;
    }
    // isVisibleTo tells whether the bar would show once the main window does, so the answer holds
    // while that window is still hidden. It is read before the bar is added again and restored
    // afterwards, so docking does not reveal a bar that was hidden.
    const bool visible = bar->isVisibleTo(&main);
    main.addToolBar(area, bar);
    bar->setVisible(visible);
}

// The index counts buttons without separators; one out of range gives nullptr.
QAction* CToolBar::GetButtonAction(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[nIndex].action : nullptr;
}

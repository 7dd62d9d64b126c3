/*
 * Runs a modal dialog built from a template in a QDialog. DoModal creates the window, lets
 * OnInitDialog fill the controls, enters Qt's modal loop and destroys the window afterwards.
 * Button clicks, Esc and the close box all arrive at OnControlClicked. EndDialog records the
 * result in m_nModalResult and m_bEnded and closes the window, and DoModal reads both once the
 * loop has returned.
 */
#include "framework/Dialog.h"

#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "framework/ControlDefs.h"
#include "framework/DialogBuilder.h"
#include "framework/DialogUnits.h"
#include "framework/Edit.h"
#include "framework/ListBox.h"
#include "framework/TestSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

#include <mutex>

// The window of a CDialog: clicks, Esc and the close box go to the dialog object.
class CDialogWindow : public QDialog {
public:
    CDialogWindow(CDialog& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

    // QDialog::reject is not called, so this alone does not close the window; the dialog object
    // decides.
    void reject() override { m_owner.OnControlClicked(IDCANCEL); }

private:
    CDialog& m_owner;
};

namespace {

// GetDlgItem hands out the control classes for the widgets a template builds.
void AddControlWrappers() {
    // Each CDialog constructor comes here, but the factory must be registered only once in the
    // process.
    static std::once_flag once;
    std::call_once(once, [] {
        CWnd::AddWrapperFactory([](QWidget* widget) -> std::unique_ptr<CWnd> {
            if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
                return std::make_unique<CButton>();
            }
            if (qobject_cast<QLineEdit*>(widget) != nullptr) {
                return std::make_unique<CEdit>();
            }
            if (qobject_cast<QComboBox*>(widget) != nullptr) {
                return std::make_unique<CComboBox>();
            }
            if (qobject_cast<QListWidget*>(widget) != nullptr) {
                return std::make_unique<CListBox>();
            }
            return nullptr;
        });
    });
}

// The owner of a dialog given no parent: the application's main window.
QWidget* DefaultOwner() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QMainWindow")) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
    AddControlWrappers();
}

CDialog::~CDialog() {
    Destroy();
}

QDialog* CDialog::GetDialogWidget() const {
    return qobject_cast<QDialog*>(GetSafeHwnd());
}

CRect CDialog::MapDialogRect(const CRect& units) const {
    QDialog* window = GetDialogWidget();
    if (window == nullptr) {
        return {};
    }
    const QRect r =
        CDialogUnits(window->font()).ToPixels(units.left, units.top, units.Width(), units.Height());
    // The right and bottom edges come from the width and height because QRect::right() is one
    // less: left 10 and width 50 give 59 there, but 60 here.
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

bool CDialog::Create() {
    m_pTemplate = FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (m_pTemplate == nullptr) {
        CTestSeam::Get().Fail("no dialog template " + std::to_string(m_nIDTemplate));
        return false;
    }
    QWidget* owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : DefaultOwner();
    auto* window = new CDialogWindow(*this, owner);
    window->setModal(true);
    const std::vector<QWidget*> controls = BuildDialogWindow(*window, *m_pTemplate);
    // Index i pairs a widget with its template item, so BuildDialogWindow must return the widgets
    // in the order of the items.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(controls[i])) {
            const int id = m_pTemplate->items[i].id;
            // With the window as context object, the connection ends when the window is destroyed.
            QObject::connect(button, &QAbstractButton::clicked, window,
                             [this, id] { OnControlClicked(id); });
        }
    }
    // A template position is an offset in dialog units from the owner's top left corner. At 0, 0,
    // or without an owner, the placing is left to Qt.
    if ((m_pTemplate->x != 0 || m_pTemplate->y != 0) && owner != nullptr) {
        const CDialogUnits units(window->font());
        window->move(owner->geometry().topLeft() +
                     QPoint(units.ToPixelsX(m_pTemplate->x), units.ToPixelsY(m_pTemplate->y)));
    }
    Attach(window, true);
    // Reset for each run, so that a second DoModal on the same object does not see the result of
    // the first.
    m_nModalResult = -1;
    m_bEnded = false;
    return true;
}

void CDialog::Destroy() {
    // The destructor calls this again after DoModal has already done so; the check makes the
    // second call pass over the window.
    if (IsWindow()) {
        DestroyWindow();
    }
    m_pTemplate = nullptr;
}

int CDialog::DoModal() {
    if (!Create()) {
        return IDCANCEL;
    }
    CDialogWindow* window = static_cast<CDialogWindow*>(GetDialogWidget());
    OnInitDialog();

    CTestSeam& seam = CTestSeam::Get();
    if (seam.IsEnabled()) {
        window->show();
        // With the test seam enabled no modal loop is entered; the window is only shown and the
        // answer comes from AnswerFromSeam.
        return AnswerFromSeam(true);
    }

    m_bInLoop = true;
    // OnInitDialog may already have called EndDialog. Entering exec() then would show the dialog
    // again and wait for the user.
    if (!m_bEnded) {
        window->exec();
    }
    m_bInLoop = false;
    // A loop that ended without EndDialog counts as cancelled.
    const int result = m_bEnded ? m_nModalResult : IDCANCEL;
    Destroy();
    return result;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    // Result and flag are set before done(), which closes the window and lets the loop in DoModal
    // return.
    m_bEnded = true;
    if (QDialog* window = GetDialogWidget()) {
        window->done(nResult);
    }
}

BOOL CDialog::OnInitDialog() {
    if (m_pTemplate != nullptr) {
        // The items go in before UpdateData, because a combo box can only select an index that its
        // list already holds.
        for (const DialogItem& item : m_pTemplate->items) {
            AddInitItems(item);
        }
    }
    UpdateData(FALSE);
    if (QDialog* window = GetDialogWidget()) {
        const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            // The first direct child that is enabled, not hidden and has exactly the StrongFocus
            // policy gets the focus.
            if (child->focusPolicy() == Qt::StrongFocus && child->isEnabled() &&
                !child->isHidden()) {
                // With the Tab reason a line edit selects its whole text, so typing replaces it.
                child->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return TRUE;
}

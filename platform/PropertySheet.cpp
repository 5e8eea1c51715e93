#include "platform/PropertySheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace platform {

CPropertyPage::CPropertyPage(DialogTemplate dialogTemplate, QWidget* parent)
    : QWidget(parent), CDialogForm(std::move(dialogTemplate))
{
    BuildControls(*this, nullptr);
    InstallHelp(*this);
}

bool CPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CPropertyPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, new QTabWidget, parent, selectPage)
{
}

CPropertySheet::CPropertySheet(const std::string& caption, QTabWidget* tabs, QWidget* parent, int selectPage)
    : QDialog(parent), m_tabs(tabs), m_selectPage(selectPage)
{
    m_tabs->setParent(this);
    setWindowTitle(QString::fromStdString(caption));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { OnHelp(); });
    WatchTabs();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

CPropertySheet::CPropertySheet(QWidget* parent, QTabWidget* tabs) : CPropertySheet(std::string(), tabs, parent)
{
    EmbedAsChild();
    // Made as a child, it never has buttons to show.
    delete findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
}

void CPropertySheet::WatchTabs()
{
    // A page is filled when it first comes to the front, as with tabs that
    // were never opened.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // A tab bar that put its tab back while the change was being told
        // leaves a stale index behind.
        if (m_reverting || index != m_tabs->currentIndex())
            return;
        // Leaving a page takes its values; one that fails comes back to the
        // front with its control focused.
        CPropertyPage* left = GetPage(m_current);
        if (!m_embedded && left && left != GetPage(index) && left->IsInitialised() && isVisible() &&
            !left->UpdateData(true)) {
            m_reverting = true;
            m_tabs->setCurrentIndex(m_current);
            m_reverting = false;
            // The control was focused while its page was hidden.
            if (QWidget* control = left->FailedControl()) {
                control->setFocus(Qt::OtherFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(control))
                    edit->selectAll();
            }
            return;
        }
        m_current = index;
        if (CPropertyPage* page = GetPage(index); page && isVisible())
            page->EnsureInitialised();
    });
    m_tabs->tabBar()->installEventFilter(this);
    m_tabs->installEventFilter(this);
}

void CPropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::ShiftModifier)) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CPropertySheet::CanLeaveActivePage()
{
    CPropertyPage* page = GetActivePage();
    return !page || !page->IsInitialised() || page->UpdateData(true);
}

void CPropertySheet::EmbedAsChild()
{
    // The tab widget given rules the changes of page from now on.
    m_embedded = true;
    // A dialog is a window of its own unless told to be a child.
    setWindowFlags(Qt::Widget);
    if (auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly))
        buttons->hide();
    if (layout())
        layout()->setContentsMargins(0, 0, 0, 0);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    m_tabs->addTab(page, QString::fromStdString(page->Template().caption));
}

int CPropertySheet::GetPageCount() const
{
    return m_tabs->count();
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return qobject_cast<CPropertyPage*>(m_tabs->widget(index));
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_tabs->currentIndex());
}

int CPropertySheet::GetActiveIndex() const
{
    return m_tabs->currentIndex();
}

void CPropertySheet::SetActivePage(int index)
{
    if (!m_embedded && !m_reverting && index != m_tabs->currentIndex() && index >= 0 && index < GetPageCount() &&
        !LeaveActivePage())
        return;
    m_tabs->setCurrentIndex(index);
}

bool CPropertySheet::LeaveActivePage()
{
    CPropertyPage* page = GetActivePage();
    return !page || !page->IsInitialised() || !isVisible() || page->UpdateData(true);
}

namespace {

// Whether the event on the tab bar (or, for the keys that reach it from the
// pages, on the tab widget) would bring another page to the front.
bool LeavesPage(QTabWidget& tabs, QObject* watched, QEvent* event)
{
    QTabBar* bar = tabs.tabBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (watched != bar)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = bar->tabAt(mouse->position().toPoint());
        return mouse->button() == Qt::LeftButton && index >= 0 && index != bar->currentIndex();
    }
    case QEvent::Wheel:
        return watched == bar && bar->count() > 1;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (watched == bar)
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                return bar->count() > 1;
            default:
                break;
            }
        if (!control)
            return false;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return bar->count() > 1;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

}  // namespace

bool CPropertySheet::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_embedded && (watched == m_tabs || watched == m_tabs->tabBar()) && !m_reverting &&
        LeavesPage(*m_tabs, watched, event)) {
        if (!LeaveActivePage()) {
            event->accept();
            return true;
        }
        // The tab widget knows Ctrl+Tab; the previous and next page by
        // Ctrl+PageUp and Ctrl+PageDown are the sheet's.
        const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        if (key && (key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            const int count = GetPageCount();
            const int step = key->key() == Qt::Key_PageDown ? 1 : count - 1;
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + step) % count);
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}


int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPropertySheet::OnOK()
{
    std::vector<int> order;
    order.push_back(GetActiveIndex());
    for (int index = 0; index < GetPageCount(); ++index)
        if (index != GetActiveIndex())
            order.push_back(index);
    // Each page comes to the front while its values are taken, so a failing
    // one is the page shown; after all pass, the page the user had is.
    m_reverting = true;
    for (int index : order) {
        CPropertyPage* page = GetPage(index);
        if (!page || !page->IsInitialised())
            continue;
        SetActivePage(index);
        m_current = index;
        if (!page->UpdateData(true)) {
            m_reverting = false;
            return;
        }
    }
    SetActivePage(order.front());
    m_current = order.front();
    m_reverting = false;
    accept();
}

void CPropertySheet::EnableContextHelp(bool enable)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, enable);
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    if (m_selectPage >= 0 && m_selectPage < GetPageCount()) {
        SetActivePage(m_selectPage);
        m_selectPage = -1;
    }
    if (CPropertyPage* page = GetActivePage())
        page->EnsureInitialised();
    QDialog::showEvent(event);
}

}  // namespace platform

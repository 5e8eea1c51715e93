#include "platform/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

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

CPropertySheet::CPropertySheet(QWidget* parent, QTabWidget* tabs)
    : QDialog(parent), m_tabs(tabs), m_embedded(true), m_selectPage(0)
{
    // A dialog is a window of its own unless told to be a child.
    setWindowFlags(Qt::Widget);
    m_tabs->setParent(this);
    WatchTabs();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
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
            return;
        }
        m_current = index;
        if (CPropertyPage* page = GetPage(index); page && isVisible())
            page->EnsureInitialised();
    });
}

bool CPropertySheet::CanLeaveActivePage()
{
    CPropertyPage* page = GetActivePage();
    return !page || !page->IsInitialised() || page->UpdateData(true);
}

void CPropertySheet::EmbedAsChild()
{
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
    m_tabs->setCurrentIndex(index);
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

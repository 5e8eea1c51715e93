/*
 * Shows messages as rows of a three-column list and hands a double-clicked one to a callback. The
 * constructor builds the list and its handler. AddRow then appends one row at a time, so the order
 * of its calls is the order on screen.
 */
#include "vexdesk/tutor/MessageListDlg.h"

#include "vexdesk/ui/TreeListCtrl.h"

#include <QVBoxLayout>

namespace vexdesk::tutor {

CMessageListDlg::CMessageListDlg(std::function<void(const TutorMessage&)> open, QWidget* parent)
    : QDialog(parent), m_open(std::move(open))
{
    setWindowTitle(QStringLiteral("List of Messages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* placeholder = new QWidget(this);
    placeholder->setProperty("dialogControlId", IDC_MESSAGE_LIST);
    layout->addWidget(placeholder);
    m_list = new CTreeListCtrl(this);
    m_list->CreateFromPlaceholder(placeholder, TLS_HEADER, "Layout\\HeaderTabs\\MessageListDlg");
    m_list->AddColumnRelative("Date", 0.2);
    m_list->AddColumnRelative("From", 0.2);
    m_list->AddColumnRelative("Subject", 0.6);
    // The cast is right only while AddRow attaches a TutorMessage to each row it adds. A double
    // click without a row, or with no callback set, does nothing.
    connect(m_list, &CTreeListCtrl::doubleClicked, this, [this](int, CTreeListItem* row) {
        if (row && row->GetObject() && m_open)
            m_open(*static_cast<const TutorMessage*>(row->GetObject()));
    });
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 16);
}

void CMessageListDlg::AddRow(const TutorMessage& message, const std::string& timeText)
{
    // The row gets its own copy, so the caller's message need not outlive this call. The texts
    // follow the column order: date, from, subject.
    m_list->AppendItem(TreeListNewItemWithObject(std::make_unique<TutorMessage>(message), timeText,
                                                 message.sender.c_str(), message.subject.c_str()));
    m_list->viewport()->update();
}

int CMessageListDlg::RowCount() const { return m_list->GetItemCount(); }

}  // namespace vexdesk::tutor

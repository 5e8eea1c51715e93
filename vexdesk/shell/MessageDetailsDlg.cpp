/*
 * Shows a modal box with a message and a longer read-only text, and returns the id of the button
 * that closed it. Requests go through the platform's seam; the handler that
 * InstallMessageDetailsDialog sets builds the dialog on the interface thread. It fills the text
 * members before DoModal, because OnInitDialog and DoDataExchange carry them into the widgets from
 * there.
 */
#include "vexdesk/shell/MessageDetailsDlg.h"

#include "platform/Seams.h"
#include "platform/UiCall.h"
#include "utils/StringUtils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <mutex>

namespace vexdesk {

namespace {

const utils::StringTableEntry kMessageDetailsDlgStrings[] = {
    {3259, "Warning"},
};

void RegisterMessageDetailsDlgStrings()
{
    // ShowMessageDetails asks for the table on each call and may do so from several threads, so
    // the flag lets a single registration through.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kMessageDetailsDlgStrings); });
}

platform::DialogTemplate MessageDetailsTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialogTemplate{IDD_MESSAGE_DETAILS, "Dialog", {}, true, 300, 180};
    // All three buttons are in the template at fixed places; OnInitDialog hides those the mode
    // does not use. In mode 0 OK therefore stays in the middle and does not move over.
    dialogTemplate.items = {{IDC_DETAILS_MESSAGE, ControlKind::Label, "", 7, 7, 286, 32},
                            {IDC_DETAILS_LABEL, ControlKind::Label, "Details:", 7, 43, 286, 8},
                            {IDC_DETAILS_TEXT, ControlKind::MultiLineEdit, "", 7, 53, 286, 100},
                            {platform::IDYES, ControlKind::Button, "Yes", 76, 159, 50, 14, true},
                            {platform::IDOK, ControlKind::DefaultButton, "OK", 132, 159, 50, 14},
                            {platform::IDNO, ControlKind::Button, "No", 188, 159, 50, 14}};
    return dialogTemplate;
}

}  // namespace

CMessageDetailsDlg::CMessageDetailsDlg(int buttonMode, QWidget* parent)
    : CDialog(MessageDetailsTemplate(), parent), m_buttonMode(buttonMode)
{
    // The message wraps within its area and what does not fit is cut off.
    auto* message = static_cast<QLabel*>(GetDlgItem(IDC_DETAILS_MESSAGE));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* details = static_cast<QPlainTextEdit*>(GetDlgItem(IDC_DETAILS_TEXT));
    details->setReadOnly(true);
    details->setLineWrapMode(QPlainTextEdit::NoWrap);
    details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFixedSize(minimumSize());
}

bool CMessageDetailsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(m_caption));
    // The two tests overlap on purpose: mode 2 passes both and shows Yes, OK and No, while 0 fails
    // the first and 1 fails the second.
    GetDlgItem(platform::IDYES)->setVisible(m_buttonMode != 0);
    GetDlgItem(platform::IDNO)->setVisible(m_buttonMode != 0);
    GetDlgItem(platform::IDOK)->setVisible(m_buttonMode != 1);
    return true;
}

void CMessageDetailsDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_DETAILS_MESSAGE, m_message);
    platform::DDX_Text(dx, IDC_DETAILS_TEXT, m_details);
}

// Yes and No end the dialog with their own ids; other ids, OK among them, keep the base class's
// handling.
void CMessageDetailsDlg::OnButton(int id)
{
    if (id == platform::IDYES)
        OnYes();
    else if (id == platform::IDNO)
        OnNo();
    else
        CDialog::OnButton(id);
}

void CMessageDetailsDlg::OnYes()
{
    EndDialog(platform::IDYES);
}

void CMessageDetailsDlg::OnNo()
{
    EndDialog(platform::IDNO);
}

int ShowMessageDetailsDialog(const std::string& caption, const std::string& message, const std::string& details,
                             int buttonMode)
{
    return platform::AskMessageDetails({caption, message, details, buttonMode});
}

int ShowMessageDetails(unsigned int captionId, const std::string& message, const std::string& details,
                       int buttonMode)
{
    RegisterMessageDetailsDlgStrings();
    return ShowMessageDetailsDialog(utils::LoadStringResource(captionId), message, details, buttonMode);
}

void InstallMessageDetailsDialog()
{
    platform::SetMessageDetailsSeam([](const platform::MessageDetailsRequest& request) {
        // The handler returns the dialog's result, so the caller waits for it, and the request
        // captured by reference stays alive meanwhile.
        return platform::CallOnUi(QCoreApplication::instance(), [&request] {
            CMessageDetailsDlg dialog(request.buttonMode);
            dialog.m_caption = request.caption;
            dialog.m_message = request.message;
            dialog.m_details = request.details;
            return dialog.DoModal();
        });
    });
}

}  // namespace vexdesk

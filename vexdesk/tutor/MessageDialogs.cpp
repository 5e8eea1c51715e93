/*
 * Three dialogs for exchanging messages with a tutor: one shows a received message and can start a
 * reply, one writes to a tutor chosen by name, and one writes the reply. Each is laid out from a
 * template, and its DoDataExchange ties members to controls by the same ids the template uses.
 * Delivery is left to callbacks given to the constructors. The two writing dialogs first pull the
 * controls into their members, then run the callback through SendWithWaitCursor, and end only if
 * it succeeds, so a failed send leaves the typed text on screen.
 */
#include "vexdesk/tutor/MessageDialogs.h"

#include "utils/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <exception>

namespace vexdesk::tutor {

namespace {

using platform::ControlKind;

platform::DialogTemplate ReceivedTemplate()
{
    platform::DialogTemplate t{IDD_MESSAGE_RECEIVED, "Message from Tutor", {}, false};
    // The last four numbers are x, y, width and height. The right edge is 250 throughout: 50 + 200
    // for the values, 7 + 243 for the body, 200 + 50 for the Reply button.
    t.items = {{-1, ControlKind::Label, "From:", 7, 7, 40, 8},
               {IDC_MESSAGE_FROM, ControlKind::Label, "", 50, 7, 200, 8},
               {-1, ControlKind::Label, "Subject:", 7, 19, 40, 8},
               {IDC_MESSAGE_SUBJECT, ControlKind::Label, "", 50, 19, 200, 8},
               {IDC_MESSAGE_BODY, ControlKind::MultiLineEdit, "", 7, 31, 243, 100},
               {platform::IDOK, ControlKind::DefaultButton, "OK", 140, 137, 50, 14},
               {IDC_MESSAGE_REPLY, ControlKind::Button, "&Reply", 200, 137, 50, 14}};
    return t;
}

platform::DialogTemplate SendTemplate()
{
    platform::DialogTemplate t{IDD_MESSAGE_SEND, "Send Message to Tutor", {}, false};
    t.items = {{-1, ControlKind::Label, "To:", 7, 7, 40, 8},
               {IDC_MESSAGE_TO, ControlKind::DropDownList, "", 50, 7, 200, 12},
               {-1, ControlKind::Label, "Subject:", 7, 23, 40, 8},
               {IDC_MESSAGE_SUBJECT, ControlKind::Edit, "", 50, 23, 200, 12},
               {IDC_MESSAGE_BODY, ControlKind::MultiLineEdit, "", 7, 39, 243, 100},
               {platform::IDOK, ControlKind::DefaultButton, "OK", 140, 145, 50, 14},
               {platform::IDCANCEL, ControlKind::Button, "Cancel", 200, 145, 50, 14}};
    return t;
}

platform::DialogTemplate ReplyTemplate()
{
    platform::DialogTemplate t{IDD_MESSAGE_REPLY, "Reply to Message from Tutor", {}, false};
    // Send has its own id instead of IDOK, so its click is dealt with in OnButton. The subject is
    // editable here, while the recipient is a fixed label.
    t.items = {{-1, ControlKind::Label, "To:", 7, 7, 40, 8},
               {IDC_MESSAGE_TO, ControlKind::Label, "", 50, 7, 200, 8},
               {-1, ControlKind::Label, "Subject:", 7, 19, 40, 8},
               {IDC_MESSAGE_SUBJECT, ControlKind::Edit, "", 50, 19, 200, 12},
               {IDC_MESSAGE_BODY, ControlKind::MultiLineEdit, "", 7, 35, 243, 100},
               {IDC_REPLY_SEND, ControlKind::DefaultButton, "&Send", 140, 141, 50, 14},
               {platform::IDCANCEL, ControlKind::Button, "Cancel", 200, 141, 50, 14}};
    return t;
}

// An id that is missing or belongs to something other than a QLabel is ignored, because
// qobject_cast then gives null.
void MakePlain(platform::CDialogForm& form, int id)
{
    if (auto* label = qobject_cast<QLabel*>(form.GetDlgItem(id))) {
        // QLabel guesses the format by default and would render a sender or subject that looks
        // like HTML as markup; this shows it literally.
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

}  // namespace

// Returns true only if send comes back without throwing. A std::exception is reported here, so
// callers just stay open on false and need no message of their own.
bool SendWithWaitCursor(const std::string& failurePrefix, const std::function<void()>& send)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The text is copied out of the handler because what() is not valid once the exception object
    // is gone.
    std::string failure;
    bool sent = false;
    try {
        send();
        sent = true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Override cursors stack, so this must pair with the set above. It comes before ShowMessage so
    // the user doesn't face the error under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!sent)
        utils::ShowMessage(failurePrefix + "\n" + failure);
    return sent;
}

// ---- One message --------------------------------------------------------------------------

CMessageReceivedDlg::CMessageReceivedDlg(TutorMessage message, std::function<void(const TutorMessage&)> onReply,
                                         QWidget* parent)
    : CDialog(ReceivedTemplate(), parent), m_message(std::move(message)), m_shownBody(ShownBody(m_message.body)),
      m_onReply(std::move(onReply))
{
    // Closing deletes the object, so it must be created with new and not used afterwards. The
    // initialiser for m_shownBody reads m_message, not the moved-from parameter, which relies on
    // m_message being declared first in the class.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    MakePlain(*this, IDC_MESSAGE_FROM);
    MakePlain(*this, IDC_MESSAGE_SUBJECT);
    // The cast is unchecked and depends on the template giving this id a MultiLineEdit.
    static_cast<QPlainTextEdit*>(GetDlgItem(IDC_MESSAGE_BODY))->setReadOnly(true);
    // OK and the close box both end it; it frees itself then.
    connect(this, &QDialog::finished, this, [this] { close(); });
}

bool CMessageReceivedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_MESSAGE_REPLY)->setEnabled(CanReply(m_message));
    return true;
}

void CMessageReceivedDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_MESSAGE_FROM, m_message.sender);
    platform::DDX_Text(dx, IDC_MESSAGE_SUBJECT, m_message.subject);
    // The body is exchanged through m_shownBody, leaving m_message.body as received for the reply
    // callback.
    platform::DDX_Text(dx, IDC_MESSAGE_BODY, m_shownBody);
}

void CMessageReceivedDlg::OnButton(int id)
{
    if (id == IDC_MESSAGE_REPLY) {
        // An empty std::function throws when called, hence the first test. The dialog is not ended
        // here, so the message can stay open beside the reply.
        if (m_onReply && CanReply(m_message))
            m_onReply(m_message);
        return;
    }
    CDialog::OnButton(id);
}

// ---- Sending ------------------------------------------------------------------------------

CMessageSendDlg::CMessageSendDlg(const std::map<std::string, std::string>& directory,
                                 std::function<void(const std::string&, const std::string&, const std::string&)> send,
                                 QWidget* parent)
    : CDialog(SendTemplate(), parent), m_directory(directory), m_send(std::move(send))
{
}

bool CMessageSendDlg::OnInitDialog()
{
    auto* to = static_cast<QComboBox*>(GetDlgItem(IDC_MESSAGE_TO));
    to->clear();
    // Map order makes the list sorted by name, with capitals ahead of lower case: "Zoe" comes
    // before "adam". Filling precedes the base call so the names are already there when it runs.
    for (const auto& entry : m_directory)
        to->addItem(QString::fromStdString(entry.first));
    return CDialog::OnInitDialog();
}

void CMessageSendDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_CBString(dx, IDC_MESSAGE_TO, m_to);
    platform::DDX_Text(dx, IDC_MESSAGE_SUBJECT, m_subject);
    platform::DDX_Text(dx, IDC_MESSAGE_BODY, m_body);
}

void CMessageSendDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // m_to holds the displayed name, which is the map key; the address is the mapped value. A name
    // that isn't a key stops here with the dialog still open.
    const auto found = m_directory.find(m_to);
    if (found == m_directory.end()) {
        utils::ShowMessage("Choose a tutor from the list.");
        return;
    }
    m_address = found->second;
    if (!SendWithWaitCursor("Failed to send message to tutor:",
                            [&] { m_send(m_address, m_subject, m_body); }))
        return;
    EndDialog(platform::IDOK);
}

// ---- Replying -----------------------------------------------------------------------------

CMessageReplyDlg::CMessageReplyDlg(const TutorMessage& message, MessageSender send, QWidget* parent)
    : CDialog(ReplyTemplate(), parent),
      m_to(message.sender),
      m_subject(ReplySubject(message.subject)),
      m_body(ReplyBody(message.body)),
      m_send(std::move(send))
{
    MakePlain(*this, IDC_MESSAGE_TO);
}

bool CMessageReplyDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CMessageReplyDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_MESSAGE_TO, m_to);
    platform::DDX_Text(dx, IDC_MESSAGE_SUBJECT, m_subject);
    platform::DDX_Text(dx, IDC_MESSAGE_BODY, m_body);
}

void CMessageReplyDlg::OnButton(int id)
{
    if (id != IDC_REPLY_SEND) {
        CDialog::OnButton(id);
        return;
    }
    if (!UpdateData(true))
        return;
    // The callback receives no recipient, since m_to is only shown in the label; whoever supplies
    // m_send must already have settled where the reply goes.
    if (SendWithWaitCursor("Failed to send message:", [&] { m_send(m_subject, m_body); }))
        EndDialog(platform::IDOK);
}

}  // namespace vexdesk::tutor

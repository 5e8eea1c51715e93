/*
 * Connects the tutor listener to the user interface: incoming messages become list rows and
 * windows, and the send and reply dialogs pass outgoing ones to SendTutorBlock. The listener's
 * callbacks do nothing but post to the interface thread, and the inbox, the list and the status
 * bar are touched there, which is why they carry no lock here. The inbox decides whether a message
 * is refused, whether it gets a window and whether sending is possible; this class carries out the
 * answer.
 */
#include "vexdesk/shell/TutorMessaging.h"

#include "platform/TestHook.h"
#include "platform/UiCall.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/StatusProgress.h"
#include "vexdesk/tutor/MessageDialogs.h"
#include "vexdesk/tutor/MessageListDlg.h"
#include "vexdesk/tutor/core/TutorSender.h"

#include <QApplication>

#include <chrono>

namespace vexdesk {

namespace {

const std::string kMessagingKey = std::string(ProgramKey) + "\\Settings\\Messaging";
const std::string kSendHistoryKey = std::string(ProgramKey) + "\\History\\SendMessageDlg";

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CTutorMessaging::CTutorMessaging(CMainFrame& frame) : m_frame(frame)
{
    tutor::TutorListenerOptions options;
    options.address = utils::ReadRegistryString(kMessagingKey, "Address", "127.0.0.1");
    options.port = static_cast<int>(utils::ReadRegistryDword(kMessagingKey, "Port", tutor::TutorMessagePort));
    m_listener = std::make_unique<tutor::CTutorListener>(*this, std::move(options));
    // Callbacks may come in from here on, before m_list is set. That works because they are
    // posted, so OnMessage, which uses m_list, runs later on the interface thread.
    m_listener->Start();

    // The frame is passed as the parent and this class does not delete the list itself.
    m_list = new tutor::CMessageListDlg([this](const tutor::TutorMessage& m) { OpenWindow(m); }, &frame);
    frame.OnCommand(cmd::ListOfMessages, [this] { m_list->setVisible(!m_list->isVisible()); });
    frame.OnUpdate(cmd::ListOfMessages, [this](platform::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_list->isVisible());
    });
    frame.OnCommand(cmd::SendNewMessage, [this] { SendNewMessage(); });
    frame.OnUpdate(cmd::SendNewMessage, [this](platform::CmdUI& ui) { ui.Enable(m_inbox.CanSend()); });
}

CTutorMessaging::~CTutorMessaging()
{
    // The listener has *this as its sink, so it has to stop while the inbox and the other members
    // still exist.
    m_listener->Stop();
}

// ---- From the listener thread ----------------------------------------------------------------

void CTutorMessaging::MessageReceived(tutor::TutorMessage message)
{
    // The lambda is mutable so that the captured message can be moved on; in a plain lambda the
    // capture would be const and the move would turn into a copy.
    platform::PostToUi(this, [this, message = std::move(message)]() mutable { OnMessage(std::move(message)); });
}

void CTutorMessaging::PresenceChanged(std::string text, bool entered)
{
    platform::PostToUi(this, [this, text = std::move(text), entered] {
        // Presence may give back no text, and the status bar then keeps what it shows.
        if (const auto status = m_inbox.Presence(text, entered))
            ShowStatus(*status);
    });
}

void CTutorMessaging::ListenerFailed(std::string text)
{
    // Start reports on the interface thread already; posted all the same.
    platform::PostToUi(this, [this, text = std::move(text)] { ShowStatus(text); });
}

// ---- On the interface thread -----------------------------------------------------------------

void CTutorMessaging::ShowStatus(const std::string& text) { SetStatusText(m_frame, QString::fromStdString(text), 0); }

void CTutorMessaging::OnMessage(tutor::TutorMessage message)
{
    // This check comes before everything else, so a refused message gets no row, no alert and no
    // window, just a status text.
    if (const auto refusal = m_inbox.Refusal(message)) {
        ShowStatus(*refusal);
        return;
    }
    std::string status;
    m_list->AddRow(message, tutor::FormatMessageTime(message.time, Now()));
    // The row above and this copy have to be made before Receive, which takes the message by move;
    // the window still needs its contents afterwards.
    tutor::TutorMessage shown = message;
    const bool openWindow = m_inbox.Receive(std::move(message), &status);
    if (!status.empty())
        ShowStatus(status);
    QApplication::alert(&m_frame);
    if (openWindow)
        OpenWindow(shown);
}

void CTutorMessaging::OpenWindow(const tutor::TutorMessage& message)
{
    auto* window = new tutor::CMessageReceivedDlg(
        message, [this](const tutor::TutorMessage& m) { Reply(m, QApplication::activeWindow()); }, &m_frame);
    // The inbox counts open windows and uses the count to limit them. The count drops when the
    // window object is destroyed, not when it is hidden. With this as the connection's context, a
    // window that outlives this object no longer calls into the inbox.
    m_inbox.WindowOpened();
    connect(window, &QObject::destroyed, this, [this] { m_inbox.WindowClosed(); });
    window->show();
}

void CTutorMessaging::SendNewMessage()
{
    // The command's update handler tests the same condition, but this method is public and can be
    // called without passing through it.
    if (!m_inbox.CanSend())
        return;
    tutor::CMessageSendDlg dialog(
        m_inbox.Directory(),
        [](const std::string& address, const std::string& subject, const std::string& body) {
            tutor::SendTutorBlock(address, subject, body);
        },
        &m_frame);
    dialog.m_to = utils::ReadRegistryString(kSendHistoryKey, "To", "");
    if (dialog.DoModal() != platform::IDOK)
        return;
    try {
        utils::WriteRegistryString(kSendHistoryKey, "To", dialog.m_to);
    } catch (const std::exception&) {
        // The history is a convenience; the message has gone.
    }
    // Reached after the dialog ended with OK, so a cancelled message leaves no row. The sent copy
    // is formatted with its own time as the current time.
    const tutor::TutorMessage& copy = m_inbox.AddSent(dialog.m_subject, dialog.m_body, Now());
    m_list->AddRow(copy, tutor::FormatMessageTime(copy.time, copy.time));
}

void CTutorMessaging::Reply(const tutor::TutorMessage& message, QWidget* parent)
{
    // The address the message came from, not the one its From text claims.
    const std::string address = message.replyAddress;
    tutor::CMessageReplyDlg dialog(
        message,
        [address](const std::string& subject, const std::string& body) {
            tutor::SendTutorBlock(address, subject, body);
        },
        parent ? parent : &m_frame);
    dialog.DoModal();
}

std::string CTutorMessaging::StateJson() const
{
    std::string tutors;
    for (const auto& [name, address] : m_inbox.Directory())
        tutors += (tutors.empty() ? "" : ",") + platform::JsonQuote(name);
    return "{\"port\":" + std::to_string(m_listener->GetPort()) + ",\"tutors\":[" + tutors +
           "],\"rows\":" + std::to_string(m_inbox.Messages().size()) +
           ",\"openWindows\":" + std::to_string(m_inbox.OpenWindows()) +
           ",\"listRows\":" + std::to_string(m_list->RowCount()) +
           ",\"listShown\":" + (m_list->isVisible() ? "true" : "false") + "}";
}

}  // namespace vexdesk

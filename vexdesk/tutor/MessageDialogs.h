#pragma once

// The dialogs that read, send and answer tutor messages. Every peer text is
// shown as plain text: nothing a message says is run, opened or rendered.

#include "platform/Dialog.h"
#include "vexdesk/tutor/core/TutorInbox.h"
#include "vexdesk/tutor/core/TutorWire.h"

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace vexdesk::tutor {

inline constexpr int IDD_MESSAGE_RECEIVED = 343;
inline constexpr int IDD_MESSAGE_REPLY = 344;
inline constexpr int IDD_MESSAGE_SEND = 345;
inline constexpr int IDC_MESSAGE_FROM = 1172;
inline constexpr int IDC_MESSAGE_SUBJECT = 1253;
inline constexpr int IDC_MESSAGE_BODY = 1014;
inline constexpr int IDC_MESSAGE_REPLY = 1242;
inline constexpr int IDC_MESSAGE_TO = 1385;
inline constexpr int IDC_REPLY_SEND = 8;

// Sends subject and body; throws with the socket layer's text.
using MessageSender = std::function<void(const std::string& subject, const std::string& body)>;

// One message, modeless; it frees itself when closed.
class CMessageReceivedDlg : public platform::CDialog {
    Q_OBJECT
public:
    // onReply: the reply to this message (null: no reply button action).
    CMessageReceivedDlg(TutorMessage message, std::function<void(const TutorMessage&)> onReply,
                        QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

protected:
    void OnButton(int id) override;

private:
    TutorMessage m_message;
    std::string m_shownBody;
    std::function<void(const TutorMessage&)> m_onReply;
};

// Modal: a tutor from the directory, a subject and a body. OK sends and
// closes; a name not in the list, or a failed send, keeps it open with its
// text.
class CMessageSendDlg : public platform::CDialog {
    Q_OBJECT
public:
    CMessageSendDlg(const std::map<std::string, std::string>& directory,
                    std::function<void(const std::string& address, const std::string& subject,
                                        const std::string& body)> send,
                    QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnOK() override;

    std::string m_to;
    std::string m_subject;
    std::string m_body;
    std::string m_address;  // of the chosen tutor, set on a send

private:
    const std::map<std::string, std::string>& m_directory;
    std::function<void(const std::string&, const std::string&, const std::string&)> m_send;
};

// Modal: the answer to a message, subject and quoted body prepared. "Send"
// (the default button) sends what the user edited; a failed send keeps it open with its text.
class CMessageReplyDlg : public platform::CDialog {
    Q_OBJECT
public:
    CMessageReplyDlg(const TutorMessage& message, MessageSender send, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string m_to;
    std::string m_subject;
    std::string m_body;

protected:
    void OnButton(int id) override;

private:
    MessageSender m_send;
};

// Sends under the wait cursor; false after the failure box "<prefix>\n<text>".
bool SendWithWaitCursor(const std::string& failurePrefix, const std::function<void()>& send);

}  // namespace vexdesk::tutor

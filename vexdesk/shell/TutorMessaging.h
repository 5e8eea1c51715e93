#pragma once

// Messaging mode of the frame: the tutor listener, the directory and the
// received messages, a window per arriving message (at most ten open at
// once), and the "Send New Message" command.

#include "vexdesk/tutor/core/TutorInbox.h"
#include "vexdesk/tutor/core/TutorListener.h"

#include <QObject>

#include <memory>
#include <string>

namespace platform {
class CTestHook;
}

namespace vexdesk {

class CMainFrame;
namespace tutor {
class CMessageListDlg;
}

class CTutorMessaging : public QObject, public tutor::ITutorSink {
    Q_OBJECT
public:
    // Listens on "Settings\Messaging" "Address" (127.0.0.1) and "Port"
    // (8111; 0 picks a free one) and takes over the messaging commands.
    explicit CTutorMessaging(CMainFrame& frame);
    // Cancels the listener under its lock and waits for it.
    ~CTutorMessaging() override;

    void SendNewMessage();
    void Reply(const tutor::TutorMessage& message, QWidget* parent);
    // The "tutor" field: port, tutors, rows, open windows, list shown.
    std::string StateJson() const;
    tutor::CTutorInbox& Inbox() { return m_inbox; }

private:
    void MessageReceived(tutor::TutorMessage message) override;
    void PresenceChanged(std::string text, bool entered) override;
    void ListenerFailed(std::string text) override;

    void OnMessage(tutor::TutorMessage message);
    void OpenWindow(const tutor::TutorMessage& message);
    void ShowStatus(const std::string& text);

    CMainFrame& m_frame;
    tutor::CTutorInbox m_inbox;
    std::unique_ptr<tutor::CTutorListener> m_listener;
    tutor::CMessageListDlg* m_list = nullptr;
};

}  // namespace vexdesk

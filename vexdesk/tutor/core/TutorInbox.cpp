#include "vexdesk/tutor/core/TutorInbox.h"

namespace vexdesk::tutor {

std::optional<std::string> CTutorInbox::Presence(const std::string& text, bool entered)
{
    const auto parts = SplitTutorText(text);
    if (!parts)
        return std::nullopt;
    if (entered)
        m_directory[parts->first] = parts->second;
    else
        m_directory.erase(parts->first);
    return "Tutor " + parts->first + " has " + (entered ? "entered" : "left") + "...";
}

bool CTutorInbox::Receive(TutorMessage message, std::string* statusText)
{
    // The sender's own address text is the peer's to choose; the listener
    // recorded where the connection really came from.
    if (const auto parts = SplitTutorText(message.sender)) {
        auto status = Presence(parts->first + "@" + message.replyAddress, true);
        if (statusText && status)
            *statusText = std::move(*status);
    }
    m_messages.push_back(std::move(message));
    return m_openWindows < MaxOpenWindows;
}

const TutorMessage& CTutorInbox::AddSent(const std::string& subject, const std::string& body, int64_t now)
{
    TutorMessage copy;
    copy.time = now;
    copy.sender = "you";
    copy.subject = subject;
    copy.body = body;
    m_messages.push_back(std::move(copy));
    return m_messages.back();
}

std::optional<std::string> CTutorInbox::AddressOf(const std::string& name) const
{
    const auto found = m_directory.find(name);
    if (found == m_directory.end())
        return std::nullopt;
    return found->second;
}

}  // namespace vexdesk::tutor

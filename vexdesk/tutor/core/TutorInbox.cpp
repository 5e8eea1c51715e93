/*
 * Keeps the tutor directory and the message history within fixed limits and words the status texts
 * for them. An arrival passes the limit check first, then updates the directory through the same
 * path as an enter notice, and is stored last. Sent copies join the same history but count toward
 * no limit.
 */
#include "vexdesk/tutor/core/TutorInbox.h"

#include "utils/StringUtils.h"

namespace vexdesk::tutor {

std::optional<std::string> CTutorInbox::Presence(const std::string& text, bool entered)
{
    const auto parts = SplitTutorText(text);
    if (!parts)
        return std::nullopt;
    // Checked before the directory is touched, for leaving as well as entering, since both parts
    // come from a peer and the name goes into the status text.
    if (utils::HasControlCharacter(parts->first) || utils::HasControlCharacter(parts->second))
        return std::string("A tutor whose name or address holds control characters was refused.");
    if (entered) {
        // Only a new name counts against the limit. With 100 tutors listed, a known one may still
        // change its address.
        if (m_directory.size() >= MaxTutors && m_directory.find(parts->first) == m_directory.end())
            return "Tutor " + parts->first + " was refused: the list holds " + std::to_string(MaxTutors) +
                   " tutors.";
        m_directory[parts->first] = parts->second;
    } else {
        m_directory.erase(parts->first);
    }
    return "Tutor " + parts->first + " has " + (entered ? "entered" : "left") + "...";
}

std::optional<std::string> CTutorInbox::Refusal(const TutorMessage& message) const
{
    // Filling the byte limit exactly is allowed; one byte more is refused. Only bodies are
    // counted.
    if (m_received >= MaxMessages || m_receivedBytes + message.body.size() > MaxMessageBytes)
        return "A message from " + (utils::HasControlCharacter(message.sender) ? std::string("a tutor") : message.sender) +
               " was refused: the list of messages is full (" + std::to_string(MaxMessages) + " messages or " +
               std::to_string(MaxMessageBytes >> 20) + " MiB).";
    return std::nullopt;
}

bool CTutorInbox::Receive(TutorMessage message, std::string* statusText)
{
    // Comes first, so that a refused message neither counts nor lists its sender.
    if (auto refusal = Refusal(message)) {
        if (statusText)
            *statusText = std::move(*refusal);
        return false;
    }
    ++m_received;
    m_receivedBytes += message.body.size();
    // The sender's own address text is the peer's to choose; the listener
    // recorded where the connection really came from.
    if (const auto parts = SplitTutorText(message.sender)) {
        auto status = Presence(parts->first + "@" + message.replyAddress, true);
        if (statusText && status)
            *statusText = std::move(*status);
    }
    // Kept even when the directory refused the sender.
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
    // The reference lasts only until the next message is added, which may move the vector's
    // elements.
    return m_messages.back();
}

std::optional<std::string> CTutorInbox::AddressOf(const std::string& name) const
{
    const auto found = m_directory.find(name);
    if (found == m_directory.end())
        return std::nullopt;
    return found->second;
}

std::string ShownBody(const std::string& body)
{
    if (body.size() <= MaxShownBody)
        return body;
    std::size_t cut = MaxShownBody;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte character starts at 16383,
    // byte 16384 is its second half, so the cut moves back to 16383 and the character is left out
    // whole.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
        --cut;
    return body.substr(0, cut) + "\n\n[Cut here: " + std::to_string(cut) + " of " + std::to_string(body.size()) +
           " bytes shown. The whole message stays in the List of Messages, and a reply quotes all of it.]";
}

}  // namespace vexdesk::tutor

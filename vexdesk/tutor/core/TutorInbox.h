#pragma once

// What the frame keeps of tutor messaging, without a toolkit: the tutor
// directory, the received and sent messages, and how many message windows
// are open. All calls on one thread (the user-interface thread).

#include "vexdesk/tutor/core/TutorWire.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexdesk::tutor {

class CTutorInbox {
public:
    // More arrivals while this many message windows are open only add rows.
    static constexpr int MaxOpenWindows = 10;
    // Any local process may send: the directory and the kept messages are
    // bounded. Once full, new tutors and new messages are refused, so that
    // nothing already listed is lost.
    static constexpr std::size_t MaxTutors = 100;
    static constexpr std::size_t MaxMessages = 1000;
    static constexpr std::size_t MaxMessageBytes = std::size_t{64} << 20;

    // "name@address" sets (entered) or removes (left) the tutor; the status
    // text to show. A text without '@' changes nothing and gives none. A
    // name or address with control characters, or a new tutor beyond
    // MaxTutors, is refused with a status text saying so.
    std::optional<std::string> Presence(const std::string& text, bool entered);
    // Why a received message cannot be kept (the list is full); none when
    // it can.
    std::optional<std::string> Refusal(const TutorMessage& message) const;
    // Registers the sender as present, keeps the message; true when a
    // window may open for it (the caller then calls WindowOpened). A refused
    // message is not kept and its refusal is the status text.
    bool Receive(TutorMessage message, std::string* statusText = nullptr);
    // The copy of a sent message, sender "you".
    const TutorMessage& AddSent(const std::string& subject, const std::string& body, int64_t now);

    void WindowOpened() { ++m_openWindows; }
    void WindowClosed()
    {
        if (m_openWindows > 0)
            --m_openWindows;
    }
    int OpenWindows() const { return m_openWindows; }

    // "Send New Message" is offered while a tutor is present.
    bool CanSend() const { return !m_directory.empty(); }
    // The address of a listed tutor; none for any other name.
    std::optional<std::string> AddressOf(const std::string& name) const;

    const std::map<std::string, std::string>& Directory() const { return m_directory; }
    const std::vector<TutorMessage>& Messages() const { return m_messages; }

private:
    std::map<std::string, std::string> m_directory;
    std::vector<TutorMessage> m_messages;
    std::size_t m_received = 0;
    std::size_t m_receivedBytes = 0;
    int m_openWindows = 0;
};

// What a message window shows of a body: all of it up to MaxShownBody bytes;
// a longer one is cut there (at a character boundary) with a note saying so.
// Wrapping a line costs more than linear time, and a window shows little.
inline constexpr std::size_t MaxShownBody = 16384;
std::string ShownBody(const std::string& body);

// A sent copy cannot be answered.
inline bool CanReply(const TutorMessage& message) { return message.sender != "you"; }

}  // namespace vexdesk::tutor

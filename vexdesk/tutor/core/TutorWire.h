#pragma once

// The tutor connection format: one notice or one message per connection,
// from the tutor's program to the listener.
//   line 1  sender ("name@host:port" registers the tutor)
//   line 2  "ping", "enter:<name>@<address>", "leave:<...>" or the subject
//   line 3  (a message only) the body's byte count, decimal
//   body    exactly that many bytes
// Lines end with "\n"; one "\r" before it is dropped. Texts are UTF-8.

#include <cstdint>
#include <optional>
#include <string>

namespace vexdesk::tutor {

constexpr int TutorMessagePort = 8111;

// A received message or a sent copy (sender "you").
struct TutorMessage {
    int64_t time = 0;  // seconds since 1970-01-01 UTC
    std::string sender;
    std::string subject;
    std::string body;
    // Where a reply goes: the sender's port at the connection's peer
    // address; empty when the sender line names no tutor.
    std::string replyAddress;
};

enum class LineKind { Ping, Enter, Leave, Subject };
// Line 2 classified (case-sensitive prefixes).
LineKind ClassifySecondLine(const std::string& line);
// The presence text of an "enter:"/"leave:" line: all after the first ':'.
std::string PresenceText(const std::string& line);

// The byte count of line 3: decimal digits with optional surrounding blanks,
// at most maxBody. Anything else (sign, letters, empty, too large) is none.
std::optional<int64_t> ParseBodyLength(const std::string& line, int64_t maxBody);

// "host:port" with the host replaced by peerHost; the port text is kept
// ("" when the address has none, so that a connect fails as it would).
std::string RetargetAddress(const std::string& address, const std::string& peerHost);
// "name@address" with its address retargeted; a text without '@' unchanged.
std::string RetargetTutorText(const std::string& text, const std::string& peerHost);
// The name and address of "name@address"; none without '@'.
std::optional<std::pair<std::string, std::string>> SplitTutorText(const std::string& text);

// The block this system sends: sender line, subject, byte count, body.
std::string BuildTutorBlock(const std::string& sender, const std::string& subject, const std::string& body);

// The reply's subject: "Re: " in front unless it starts with it already.
std::string ReplySubject(const std::string& subject);
// The quoted body under two empty lines: an already quoting body gains one
// '>' per quoted line, any other is wrapped at 50 columns and quoted "> ".
std::string ReplyBody(const std::string& body);

// "%H:%M" for today, "Mon d HH:MM" this year, "Mon d, YYYY HH:MM" before,
// in local time, with English month abbreviations whatever the locale.
std::string FormatMessageTime(int64_t time, int64_t now);

}  // namespace vexdesk::tutor

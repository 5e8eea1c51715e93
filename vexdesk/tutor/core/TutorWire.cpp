/*
 * Builds and reads the block that tutors exchange: a sender line, a subject or command line, the
 * body length in decimal, then the body. It also prepares the texts of replies and the time shown
 * for a message. The functions keep no state between calls.
 */
#include "vexdesk/tutor/core/TutorWire.h"

#include "utils/WrapText.h"

#include <ctime>

namespace vexdesk::tutor {

LineKind ClassifySecondLine(const std::string& line)
{
    // Only the whole line counts, in lower case: "ping me" is a subject.
    if (line == "ping")
        return LineKind::Ping;
    if (line.starts_with("enter:"))
        return LineKind::Enter;
    if (line.starts_with("leave:"))
        return LineKind::Leave;
    return LineKind::Subject;
}

std::string PresenceText(const std::string& line)
{
    // Splits at the first colon, so the one before a port stays in the result.
    const std::size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// Accepts digits with blanks or tabs around them: " 12 " gives 12, while "", "-1" and "12x" give
// none.
std::optional<int64_t> ParseBodyLength(const std::string& line, int64_t maxBody)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const std::size_t first = i;
    int64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        // Tested after each digit, so a long row of digits is refused before the value can grow
        // far past the limit.
        if (value > maxBody)
            return std::nullopt;
    }
    if (i == first)
        return std::nullopt;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i != line.size())
        return std::nullopt;
    return value;
}

std::string RetargetAddress(const std::string& address, const std::string& peerHost)
{
    const std::size_t colon = address.find(':');
    // Keeps the port the peer gave: "desk:7000" with peer h becomes "h:7000". Without a colon the
    // result is the host alone.
    return colon == std::string::npos ? peerHost : peerHost + address.substr(colon);
}

std::optional<std::pair<std::string, std::string>> SplitTutorText(const std::string& text)
{
    const std::size_t at = text.find('@');
    if (at == std::string::npos)
        return std::nullopt;
    // Splits at the first '@'; either part may be empty.
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

std::string RetargetTutorText(const std::string& text, const std::string& peerHost)
{
    const auto parts = SplitTutorText(text);
    if (!parts)
        return text;
    return parts->first + "@" + RetargetAddress(parts->second, peerHost);
}

std::string BuildTutorBlock(const std::string& sender, const std::string& subject, const std::string& body)
{
    std::string block;
    // The 24 covers three line feeds and the up to 20 digits of a 64-bit size.
    block.reserve(sender.size() + subject.size() + body.size() + 24);
    block += sender;
    block += '\n';
    block += subject;
    block += '\n';
    // Counts bytes, not characters, as the reader does. Sender and subject must hold no line feed,
    // or the reader would take the wrong line for the length.
    block += std::to_string(body.size());
    block += '\n';
    block += body;
    return block;
}

std::string ReplySubject(const std::string& subject)
{
    // Answering an answer does not pile up prefixes.
    return subject.starts_with("Re: ") ? subject : "Re: " + subject;
}

namespace {

// Every "\n" followed by from becomes "\n" followed by to.
std::string ReplaceAfterLineFeeds(const std::string& text, char from, const std::string& to, bool any)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // With any set, from is ignored and a line feed at the very end is followed by the mark
        // too. The start of the text is never marked, so the caller does that.
        if (text[i] == '\n' && (any || (i + 1 < text.size() && text[i + 1] == from)))
            out += to;
    }
    return out;
}

}  // namespace

std::string ReplyBody(const std::string& body)
{
    std::string quoted;
    // A body that already holds quotes only gets them one level deeper: "\n> hi" becomes "\n>>
    // hi", and its unquoted lines stay as they are. It is not wrapped again, which could push part
    // of a quoted line onto a line without its mark. Any other body is wrapped first and marked
    // afterwards, so the new lines get their mark as well.
    if (body.find("\n>") != std::string::npos)
        quoted = ReplaceAfterLineFeeds(body, '>', ">", false);
    else
        quoted = "> " + ReplaceAfterLineFeeds(utils::WrapText(body, 50), 0, "> ", true);
    return "\r\n\r\n" + quoted;
}

std::string FormatMessageTime(int64_t time, int64_t now)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(time);
    const std::time_t n = static_cast<std::time_t>(now);
    std::tm at{};
    std::tm today{};
    localtime_r(&t, &at);
    localtime_r(&n, &today);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", at.tm_hour, at.tm_min);
    // The day of the year repeats every year, so the year must match too. A message from today
    // shows as "09:05", an earlier one this year as "Mar 4 09:05", and one from another year also
    // names the year.
    if (at.tm_year == today.tm_year && at.tm_yday == today.tm_yday)
        return clock;
    std::string text = std::string(months[at.tm_mon]) + " " + std::to_string(at.tm_mday);
    if (at.tm_year != today.tm_year)
        text += ", " + std::to_string(at.tm_year + 1900);
    return text + " " + clock;
}

}  // namespace vexdesk::tutor

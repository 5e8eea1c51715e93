#include "vexdesk/text/base/AutosavedCopy.h"

#include "utils/MessageSink.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/base/DocumentBackup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace vexdesk {

namespace {

// Larger copies are not compared, and so not offered.
constexpr std::uint64_t kMostComparedBytes = std::uint64_t{64} << 20;

// The file's last write in local time, "2026-12-16 15:02:11"; empty when it
// cannot be told.
std::string WriteTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    std::tm local{};
    if (!::localtime_r(&info.st_mtim.tv_sec, &local))
        return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? std::string(text) : std::string();
}

// The text's lines without their line ends; no last empty line for a text
// that ends with one.
std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Lines shown of each side, and characters of each line.
constexpr std::size_t kRecoveryLinesShown = 6;
constexpr std::size_t kRecoveryLineWidth = 100;

void AppendRecoveryLines(std::string& text, const char* mark, const std::vector<std::string_view>& lines,
                         std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < from + kRecoveryLinesShown; ++i) {
        const std::string_view line = lines[i];
        text += std::string("\n") + mark +
                (line.size() > kRecoveryLineWidth ? std::string(line.substr(0, kRecoveryLineWidth)) + "..."
                                                  : std::string(line));
    }
    if (to - from > kRecoveryLinesShown)
        text += "\n(" + std::to_string(to - from - kRecoveryLinesShown) + " more lines)";
}

}  // namespace

bool CAutosavedCopy::MayWrite(const std::string& copyPath) const
{
    if (copyPath == m_own)
        return true;
    // A link that leads nowhere is something too.
    struct stat info {};
    return ::lstat(copyPath.c_str(), &info) != 0;
}

void CAutosavedCopy::Discard()
{
    if (m_own.empty())
        return;
    ::unlink(m_own.c_str());
    m_own.clear();
}

CAutosavedCopy::Outcome CAutosavedCopy::Offer(const std::string& path, const CopyDescriber& describe,
                                              const Asker& ask, const Taker& take)
{
    if (path.empty())
        return Outcome::None;
    const std::string copy = DocumentBackupPath(path);
    struct stat info {};
    if (::lstat(copy.c_str(), &info) != 0)
        return Outcome::None;
    std::string saved;
    std::string recovered;
    if (!utils::ReadRegularFile(path, kMostComparedBytes, saved) ||
        !utils::ReadRegularFile(copy, kMostComparedBytes, recovered))
        return Outcome::Unreadable;
    const std::string change = describe(saved, recovered);
    if (change.empty()) {
        ::unlink(copy.c_str());
        return Outcome::Equal;
    }
    const std::optional<bool> answer = ask(Question(path, change, WriteTime(copy)));
    if (!answer)
        return Outcome::Kept;
    if (!*answer) {
        ::unlink(copy.c_str());
        if (m_own == copy)
            m_own.clear();
        return Outcome::Declined;
    }
    if (!take(copy))
        return Outcome::NotTaken;
    m_own = copy;
    return Outcome::Taken;
}

std::string CAutosavedCopy::Question(const std::string& path, const std::string& change, const std::string& copyTime)
{
    std::string question =
        "There is a version of the file\n{} saved automatically.\nDo you want to recover this version?";
    utils::FormatPlaceholder(question, path);
    question += "\n\n" + change + "\n\n";
    if (!copyTime.empty())
        question += "The copy was saved at " + copyTime + ". ";
    return question +
           "Yes takes it into the window as an unsaved change (Undo returns to the file as saved); No deletes "
           "the copy.";
}

std::string DescribeRecovery(std::string_view saved, std::string_view recovered)
{
    const std::vector<std::string_view> old = TextLines(saved);
    const std::vector<std::string_view> now = TextLines(recovered);
    // The lines both share at the start and at the end stay; all between
    // them is shown as replaced.
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::size_t oldEnd = old.size() - tail;
    const std::size_t nowEnd = now.size() - tail;
    if (head == oldEnd && head == nowEnd)
        return {};
    const auto count = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); };
    std::string text;
    if (head == oldEnd)
        text = "Recovering it adds " + count(nowEnd - head) + " after line " + std::to_string(head) + " of the file:";
    else
        text = "Recovering it replaces " +
               (oldEnd - head == 1 ? "line " + std::to_string(head + 1)
                                   : "lines " + std::to_string(head + 1) + " to " + std::to_string(oldEnd)) +
               " of the file by " + count(nowEnd - head) + ":";
    AppendRecoveryLines(text, "- ", old, head, oldEnd);
    AppendRecoveryLines(text, "+ ", now, head, nowEnd);
    return text;
}

std::optional<bool> AskToRecoverCopy(const std::string& question)
{
    const int answer = utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion);
    if (answer != utils::MessageResult::Yes && answer != utils::MessageResult::No)
        return std::nullopt;
    return answer == utils::MessageResult::Yes;
}

}  // namespace vexdesk

/*
 * Ties a document to the automatic copy it answers for and decides where that copy may go, when it
 * may be deleted and whether an earlier one is offered. For a new copy, Target names a path, the
 * copy is written there, and Written then notes its size, time and digest and enters it in the
 * record. Discard deletes the copy only while those three still match. Offer starts from the
 * record instead: it compares the newest copy with the file, asks through callbacks and makes a
 * copy that was taken the document's own.
 */
#include "vexdesk/text/base/AutosavedCopy.h"

#include "utils/MessageSink.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "vexdesk/text/base/DocumentBackup.h"
#include "vexdesk/text/base/FileOnDisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <tuple>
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
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so its
    // result decides and not the buffer.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? std::string(text) : std::string();
}

// The text's lines without their line ends; no last empty line for a text
// that ends with one.
std::vector<std::string_view> TextLines(std::string_view text)
{
    // The views point into text, which has to outlive them.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further LF, find gives npos and min turns it into the text's end. "a\nb" gives
        // the ends 1 and 3; at then becomes 4 and the loop stops.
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

// Takes the half-open range from..to, with from not above to, as the difference is unsigned. From
// 2 to 10 it shows the lines at 2 to 7 and then "(2 more lines)"; an empty range adds nothing.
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

// The file's modification time (ns), through links; -1 without one.
std::int64_t ModificationTime(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Nothing at the name, not even a link that leads nowhere.
bool IsFree(const std::string& path)
{
    struct stat info {};
    // Errors other than ENOENT, such as a folder that may not be searched, count as taken: what
    // cannot be seen is not written over.
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Checks nothing itself: callers first make sure, by OwnAsWritten or Holds, that the file is still
// the program's.
void DeleteRecordedCopy(const std::string& copy)
{
    ::unlink(copy.c_str());
    autosaverecord::Remove(copy);
}

}  // namespace

std::string ProgramCopyPath(const std::string& documentPath, int number)
{
    const std::string folder = autosaverecord::Folder();
    if (folder.empty())
        return {};
    // FNV-1a of the whole path: files of one name in two folders get two names.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : documentPath)
        hash = (hash ^ c) * 1099511628211ull;
    // A dash, 16 hex digits and the ending null take 18 of the 24 bytes.
    char mark[24];
    std::snprintf(mark, sizeof mark, "-%016llx", static_cast<unsigned long long>(hash));
    std::string name = DocumentBackupPath(utils::GetBaseName(documentPath, true));
    // The mark goes in front of the last ".backup.", which the name must contain, as insert throws
    // at npos. Number 0 adds the hash alone, number 2 adds "-2" behind it.
    const std::size_t at = name.rfind(".backup.");
    name.insert(at, std::string(mark) + (number > 0 ? "-" + std::to_string(number) : std::string()));
    return folder + "/" + name;
}

bool CAutosavedCopy::OwnAsWritten() const
{
    // Size and time come first because they need no reading of the file. The test for size < 0
    // matters when Own stored -1 for both: a missing file would otherwise match.
    const auto [size, time] = autosaverecord::Stamp(m_own);
    if (m_own.empty() || size != m_ownSize || time != m_ownTime || size < 0)
        return false;
    // A file put in its place with the same size and time (cp -p) is not it.
    std::uint64_t digest = 0;
    return FileDigest(m_own, digest) && digest == m_ownDigest;
}

// When the stamp or the digest cannot be had, the path is kept but both numbers become -1.
// OwnAsWritten is then false, so Discard leaves the file where it is.
void CAutosavedCopy::Own(const std::string& copyPath)
{
    m_own = copyPath;
    std::tie(m_ownSize, m_ownTime) = autosaverecord::Stamp(copyPath);
    if (m_ownSize < 0 || !FileDigest(copyPath, m_ownDigest))
        m_ownSize = m_ownTime = -1;
}

void CAutosavedCopy::Written(const std::string& copyPath, const std::string& documentPath)
{
    // A copy under a new name supersedes the one before.
    if (!m_own.empty() && m_own != copyPath && OwnAsWritten())
        DeleteRecordedCopy(m_own);
    // Has to follow the deletion above, since it overwrites the path, stamp and digest by which
    // the former copy is recognised.
    Own(copyPath);
    std::string document = documentPath;
    if (document.empty()) {
        document = copyPath;
        // Erases the 7 characters of ".backup" and keeps the dot after them: "a.backup.txt"
        // becomes "a.txt".
        if (const std::size_t at = document.rfind(".backup."); at != std::string::npos)
            document.erase(at, 7);
    }
    autosaverecord::Access access = autosaverecord::Access::Done;
    // A success resets the flag, so a later failure is told again, while failures in a row are
    // told once.
    if (autosaverecord::Add(copyPath, document, &access))
        m_toldNoRecord = false;
    else if (!m_toldNoRecord) {
        m_toldNoRecord = true;
        TellNoRecord(document, access == autosaverecord::Access::Busy, false);
    }
    m_toldNoCopy = false;
}

// reading picks the wording: true from Offer, where copies cannot be looked up now, false from
// Written, where the copy exists but would not be found after a crash.
void CAutosavedCopy::TellNoRecord(const std::string& documentPath, bool busy, bool reading)
{
    const std::string folder = autosaverecord::Folder();
    const std::string record = folder.empty() ? std::string("of automatic copies") : "'" + folder + "/copies'";
    const std::string state = busy ? "is held by another program" : "cannot be written";
    std::string text = reading ? "The record " + record + " " + state +
                                     ", so no automatic copy of '{}' that a crash left is offered now. Open the "
                                     "file again later to be offered one."
                               : "The automatic copy of '{}' is written, but the record " + record + " " + state +
                                     ", so after a crash it would not be offered. Save the file to keep its changes.";
    utils::FormatPlaceholder(text, documentPath);
    utils::ShowMessage(text, utils::MessageStyle::IconWarning);
}

bool CAutosavedCopy::MayWrite(const std::string& copyPath) const
{
    // The second test also covers an own copy that somebody deleted: it is no longer as written,
    // but its name is free again.
    return (copyPath == m_own && OwnAsWritten()) || IsFree(copyPath);
}

std::string CAutosavedCopy::Target(const std::string& documentPath, bool besideFile) const
{
    const std::string beside = DocumentBackupPath(documentPath);
    // With besideFile false, an own copy lying beside the file is passed over and the search goes
    // on in the program's folder.
    if (!m_own.empty() && MayWrite(m_own) && (besideFile || m_own != beside))
        return m_own;
    if (besideFile && IsFree(beside) && ::access(utils::GetFolder(beside).c_str(), W_OK) == 0)
        return beside;
    // A few numbered names, each taken only by a copy not yet answered for.
    for (int number = 0; number < 8; ++number) {
        const std::string other = ProgramCopyPath(documentPath, number);
        // An empty path means there is no folder, so further numbers would not help.
        if (other.empty())
            break;
        if (MayWrite(other))
            return other;
    }
    return {};
}

void CAutosavedCopy::Discard()
{
    if (m_own.empty())
        return;
    // Changed since it was written, it is somebody else's file now.
    if (OwnAsWritten())
        DeleteRecordedCopy(m_own);
    // Forgotten even when the file stays, since a changed file is no longer the document's to
    // answer for. The digest may keep its old value, as an empty m_own already makes OwnAsWritten
    // false.
    m_own.clear();
    m_ownSize = m_ownTime = -1;
}

void CAutosavedCopy::TellNoCopy(const std::string& documentPath)
{
    if (m_toldNoCopy)
        return;
    m_toldNoCopy = true;
    std::string text = "No automatic copy of '{}' can be written, so its unsaved changes would not survive a "
                       "crash. Save it to keep them.";
    utils::FormatPlaceholder(text, documentPath);
    utils::ShowMessage(text, utils::MessageStyle::IconWarning);
}

CAutosavedCopy::Outcome CAutosavedCopy::Offer(const std::string& path, const CopyDescriber& describe,
                                              const Asker& ask, const Taker& take)
{
    if (path.empty())
        return Outcome::None;
    autosaverecord::Access access = autosaverecord::Access::Done;
    const std::vector<std::string> copies = autosaverecord::Find(path, &access);
    if (access == autosaverecord::Access::Busy)
        TellNoRecord(path, true, true);
    if (copies.empty())
        return Outcome::None;
    const std::string& copy = copies.front();
    // While the question was open, a copy may have become somebody else's.
    const auto drop = [&path](const std::string& recorded) {
        if (autosaverecord::Holds(recorded, path))
            DeleteRecordedCopy(recorded);
    };
    // Answered for the newest, the older copies have nothing more to offer.
    const auto dropOlder = [&copies, &drop] {
        for (std::size_t i = 1; i < copies.size(); ++i)
            drop(copies[i]);
    };
    std::string saved;
    std::string recovered;
    const utils::FileCheck savedRead = utils::ReadRegularFile(path, kMostComparedBytes, saved);
    const utils::FileCheck copyRead = utils::ReadRegularFile(copy, kMostComparedBytes, recovered);
    // An empty change means equal further down and deletes the copy, so the too large case has to
    // put words in it. Any other failed read returns before that point and deletes nothing.
    std::string change;
    if (savedRead && copyRead)
        change = describe(saved, recovered);
    else if ((savedRead || savedRead.refusal == utils::FileRefusal::TooLarge) &&
             (copyRead || copyRead.refusal == utils::FileRefusal::TooLarge))
        // Too large to compare is still the program's copy of the user's work.
        change = "The file or the copy is larger than " + utils::FormatByteCount(kMostComparedBytes) +
                 ", too large to show what recovering it changes.";
    else
        return Outcome::Unreadable;
    if (change.empty()) {
        drop(copy);
        dropOlder();
        return Outcome::Equal;
    }
    // Taken, the copy would undo what another program wrote since.
    const bool fileNewer = ModificationTime(path) > ModificationTime(copy);
    // Question picks its wording by whether fileTime is empty, so the file's time is passed only
    // when the file is newer.
    const std::optional<bool> answer =
        ask(Question(path, change, WriteTime(copy), fileNewer ? WriteTime(path) : std::string()), fileNewer);
    // No answer leaves the older copies in place as well as the newest.
    if (!answer)
        return Outcome::Kept;
    if (!*answer) {
        drop(copy);
        dropOlder();
        // The document may already answer for this very copy; its path must not stay behind as the
        // own one.
        if (m_own == copy)
            m_own.clear();
        return Outcome::Declined;
    }
    if (!take(copy))
        return Outcome::NotTaken;
    // Only after take succeeded, because from here on a save or Discard deletes the copy. Written
    // is not needed, as the copy came out of the record.
    Own(copy);
    dropOlder();
    return fileNewer ? Outcome::TakenOverNewerFile : Outcome::Taken;
}

std::string CAutosavedCopy::Question(const std::string& path, const std::string& change, const std::string& copyTime,
                                     const std::string& fileTime)
{
    std::string question =
        "There is a version of the file\n{} saved automatically.\nDo you want to recover this version?";
    utils::FormatPlaceholder(question, path);
    // Added after the placeholder is filled, so braces in the document's own lines stay as they
    // are.
    question += "\n\n" + change + "\n\n";
    if (!fileTime.empty())
        return question + "The file was changed at " + fileTime + ", after the copy was saved" +
               (copyTime.empty() ? std::string() : " at " + copyTime) +
               ": recovering the copy undoes that change. Yes takes the copy into the window as an unsaved change "
               "(Undo returns to the file as saved), and a save asks before it replaces the newer file; No deletes "
               "the copy; Cancel opens the file as saved and keeps the copy.";
    if (!copyTime.empty())
        question += "The copy was saved at " + copyTime + ". ";
    return question +
           "Yes takes it into the window as an unsaved change (Undo returns to the file as saved), which a save "
           "or a run writes to the file; No deletes the copy.";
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

std::optional<bool> AskToRecoverCopy(const std::string& question, bool keepByDefault)
{
    // The third button is Cancel, so pressing Enter without reading loses neither version.
    const unsigned int buttons = keepByDefault
                                     ? utils::MessageStyle::YesNoCancel | utils::MessageStyle::DefaultButton3
                                     : utils::MessageStyle::YesNo;
    const int answer = utils::ShowMessage(question, buttons | utils::MessageStyle::IconQuestion);
    // Any result but Yes and No becomes no answer, which Offer reports as Kept without deleting
    // anything.
    if (answer != utils::MessageResult::Yes && answer != utils::MessageResult::No)
        return std::nullopt;
    return answer == utils::MessageResult::Yes;
}

}  // namespace vexdesk

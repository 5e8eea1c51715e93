#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexdesk {

// What taking the copy in place of the saved file would change, in words for
// the question that offers it; empty when the two hold the same.
using CopyDescriber = std::function<std::string(std::string_view saved, std::string_view copy)>;

// The automatic copy beside a document's file, and which one the document
// may delete: only a copy it wrote itself or one it offered to the user. A
// file of that name the program never wrote is the user's own and stays.
class CAutosavedCopy {
public:
    // The question's answer: true takes the copy, false deletes it; none
    // (the question was closed unanswered) leaves it for the next opening.
    // keepByDefault: the file changed after the copy was written, so the
    // default answer is none, losing neither.
    using Asker = std::function<std::optional<bool>(const std::string& question, bool keepByDefault)>;
    // Puts the copy's content into the document as an unsaved change; false
    // after telling why it could not.
    using Taker = std::function<bool(const std::string& copyPath)>;

    enum class Outcome {
        None,        // no copy of the program's for the file
        Equal,       // it held what the file holds and went
        Unreadable,  // the file or the copy could not be read: left as it is
        Taken,       // the document holds it as an unsaved change
        TakenOverNewerFile,  // taken, though the file changed after the copy
                             // was written: a save must ask before
                             // replacing the file
        Declined,    // deleted on the user's word
        Kept,        // the question was closed: left as it is, offered again
        NotTaken,    // taking it failed: left as it is
    };

    // The copy was written at copyPath for the document's file at
    // documentPath (empty: the file the copy's name beside it tells): the
    // document answers for it, and the program's record of copies knows it
    // from now on, beyond a crash. A record that cannot be written is told
    // once, as a copy that cannot be.
    void Written(const std::string& copyPath, const std::string& documentPath = {});
    // Whether writing the copy at copyPath would replace nothing but the
    // document's own copy, as it wrote it.
    bool MayWrite(const std::string& copyPath) const;
    // Where the document's next copy goes: its own copy while that is as it
    // wrote it, else the name beside the file when that is free (besideFile)
    // and the folder writable, else a free name in the program's own folder
    // of copies; empty when there is none.
    std::string Target(const std::string& documentPath, bool besideFile = true) const;
    // The copy the document answers for; empty when none.
    const std::string& Own() const { return m_own; }
    // Deletes the copy the document answers for, if it is still as written:
    // the document was saved, or its edits discarded.
    void Discard();
    // Tells the user, once until a copy is written again, that the
    // document's edits have no copy.
    void TellNoCopy(const std::string& documentPath);

    // At opening the file at path: the newest copy the program recorded for
    // it, still as written, is offered with what it would change when it
    // differs from the file; taken, the document answers for it, declined,
    // it goes. A copy equal to the file goes silently, and so do the older
    // recorded copies once the newest is answered. A file at the copy's name
    // that the program did not write is not a copy. A record busy for long
    // is told once and offers nothing.
    Outcome Offer(const std::string& path, const CopyDescriber& describe, const Asker& ask, const Taker& take);

    // The question: the file, what the copy would change, when it was
    // written (local time) and what each answer does. With fileTime, the
    // file changed at that time, after the copy: the question says so and
    // offers Cancel, which keeps both.
    static std::string Question(const std::string& path, const std::string& change, const std::string& copyTime,
                                const std::string& fileTime = {});

private:
    bool OwnAsWritten() const;
    void Own(const std::string& copyPath);
    void TellNoRecord(const std::string& documentPath, bool busy, bool reading);

    std::string m_own;
    // The own copy's size, modification time (ns) and bytes as written.
    std::int64_t m_ownSize = -1;
    std::int64_t m_ownTime = -1;
    std::uint64_t m_ownDigest = 0;
    bool m_toldNoCopy = false;
    bool m_toldNoRecord = false;
};

// The name in the program's folder of copies for the document's copy when the
// name beside its file is taken: the file's name with a mark of its folder,
// then a number from 1 for others; empty without that folder.
std::string ProgramCopyPath(const std::string& documentPath, int number);

// A document that keeps an automatic copy beside its file.
class IAutosavedDocument {
public:
    virtual CAutosavedCopy& AutosavedCopy() = 0;
    // Offers the copy found beside the document's file, once it is shown.
    virtual void OfferAutosavedCopy() = 0;

protected:
    ~IAutosavedDocument() = default;
};

// What replacing the saved text by the recovered one changes: the lines from
// the first that differs to the last, the saved ones marked "- " and the
// recovered ones "+ ", a few of each. Empty when the two have the same lines
// (line ends aside).
std::string DescribeRecovery(std::string_view saved, std::string_view recovered);

// The question box of an offer, Yes (taking the copy, which loses nothing)
// being the default; none when it was closed without Yes or No. With
// keepByDefault (the file is newer than the copy) the box has Cancel too,
// the default, which keeps the file as saved and the copy.
std::optional<bool> AskToRecoverCopy(const std::string& question, bool keepByDefault = false);

}  // namespace vexdesk

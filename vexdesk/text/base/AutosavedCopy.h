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
    using Asker = std::function<std::optional<bool>(const std::string& question)>;
    // Puts the copy's content into the document as an unsaved change; false
    // after telling why it could not.
    using Taker = std::function<bool(const std::string& copyPath)>;

    enum class Outcome {
        None,        // no copy beside the file
        Equal,       // it held what the file holds and went
        Unreadable,  // not a regular file or too large to compare: left as it is
        Taken,       // the document holds it as an unsaved change
        Declined,    // deleted on the user's word
        Kept,        // the question was closed: left as it is, offered again
        NotTaken,    // taking it failed: left as it is
    };

    // The copy was written at copyPath; the document answers for it.
    void Written(const std::string& copyPath) { m_own = copyPath; }
    // Whether writing the copy at copyPath would replace nothing but the
    // document's own copy.
    bool MayWrite(const std::string& copyPath) const;
    // The copy the document answers for; empty when none.
    const std::string& Own() const { return m_own; }
    // Deletes the copy the document answers for, if any: the document was
    // saved, or its edits discarded.
    void Discard();

    // At opening the file at path: a copy beside it that differs from the
    // file is offered with what it would change; taken, the document answers
    // for it, declined, it goes. A copy equal to the file goes silently.
    Outcome Offer(const std::string& path, const CopyDescriber& describe, const Asker& ask, const Taker& take);

    // The question: the file, what the copy would change, when it was
    // written (local time) and what each answer does.
    static std::string Question(const std::string& path, const std::string& change, const std::string& copyTime);

private:
    std::string m_own;
};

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
// being the default; none when it was closed without Yes or No.
std::optional<bool> AskToRecoverCopy(const std::string& question);

}  // namespace vexdesk

#pragma once

#include <deque>
#include <string>

#include "language/TextPosition.h"
#include "vexdesk/edif/core/ImportContext.h"

namespace vexdesk::edif {

// One message of an import run: its string-table id, its text with the
// placeholders filled, and where in the netlist (or the text) it applies.
struct CEdifError {
    unsigned int id = 0;
    std::string text;
    TextPosition position;
};

// The severity of an import message id: 2 fatal (3280, 3281), 1 error (3268
// to 3278), 0 warning (every other id).
int EdifMessageSeverity(unsigned int id);

// The message list of one import run, in the order added, with its counts.
class CEdifErrorProcessor : public IEdifErrorProcessor {
public:
    std::string& AddMessage(unsigned int id, const TextPosition& position) override;

    // Errors and fatal errors.
    int GetErrorCount() const override { return m_errorCount; }
    int GetWarningCount() const override { return m_warningCount; }
    // An index outside the list raises std::out_of_range.
    std::string GetMessageText(int index) const override;
    int GetSeverity(int index) const override;
    TextPosition GetMessagePosition(int index) const override;

    int GetMessageId(int index) const;
    std::size_t GetMessageCount() const { return m_messages.size(); }

private:
    const CEdifError& At(int index) const;

    // A deque: a text handed out by AddMessage stays put while more are added.
    std::deque<CEdifError> m_messages;
    int m_errorCount = 0;
    int m_warningCount = 0;
};

}  // namespace vexdesk::edif

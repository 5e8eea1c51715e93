#pragma once

#include "vexdesk/statements/StatementContext.h"

namespace vexdesk {

class CInputDoc;

// Undo action code of the declarations the statement framework writes.
inline constexpr int DeclarationActionCode = 17;

// A problem or submodel document as the statement framework's document: its
// edits go through the editor buffer, each one undo step.
class CInputDocStatementDocument : public IStatementDocument {
public:
    explicit CInputDocStatementDocument(CInputDoc& document) : m_document(document) {}

    std::string GetText() const override;
    std::string GetPathName() const override;
    bool IsSubmodel() const override;
    bool ReplaceRange(int from, int to, const std::string& text) override;
    void SetModified() override;

private:
    CInputDoc& m_document;
};

}  // namespace vexdesk

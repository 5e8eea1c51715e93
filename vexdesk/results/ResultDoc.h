#pragma once

#include "platform/Document.h"
#include "platform/editkit/CrystalTextBuffer.h"

#include <string>

namespace vexdesk {

// The solver's result listing as read-only text. Every run replaces the file
// and the document reads it again; the views show it with its lines coloured.
class CResultDoc : public platform::CDocument {
public:
    CResultDoc();
    ~CResultDoc() override;

    // Reads the listing; a failure is shown and answers false.
    bool OnOpenDocument(const std::string& path) override;
    // The listing is the solver's; the document never rewrites it, and
    // saving under another name copies the file.
    bool OnSaveDocument(const std::string& path) override;

    // The given listing, when not empty, first replaces the document's file
    // (a failed move throws); then the file is read again and every view is
    // reset and repainted. False when the file cannot be read.
    bool Reload(const std::string& listing = {});
    // Every view makes the first analysis current and scrolls to it.
    void ResetCurrentAnalysis();

    // The analyses of the listing. Until the listing reader tells them
    // apart, a listing with text is one analysis from its first line.
    int GetAnalysisCount() const;
    // First line of the analysis; 0 for an index out of range.
    int GetAnalysisLine(int index) const;

    editkit::CCrystalTextBuffer& GetBuffer() noexcept { return m_buffer; }
    const editkit::CCrystalTextBuffer& GetBuffer() const noexcept { return m_buffer; }

private:
    bool ReadListing(const std::string& path, std::string& error);

    editkit::CCrystalTextBuffer m_buffer;
};

}  // namespace vexdesk

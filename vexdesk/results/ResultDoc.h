#pragma once

#include "platform/Document.h"
#include "vexdesk/results/core/ResultListing.h"

#include <string>

namespace vexdesk {

// The solver's result listing, mapped read-only and never copied. Every run
// replaces the file and the document maps it again; its views read the lines
// from the mapping, and the semisymbolic results dialog its analyses.
class CResultDoc : public platform::CDocument {
public:
    using Analysis = ResultAnalysis;

    CResultDoc();
    ~CResultDoc() override;

    // A listing cannot be made empty.
    bool OnNewDocument() override { return false; }
    bool OnOpenDocument(const std::string& path) override;
    // Copies the listing onto the path and shows the copy; false (nothing
    // changed) when the copy fails.
    bool OnSaveDocument(const std::string& path) override;

    // With a replacement, the file at path is first replaced by it (a failed
    // delete or move throws); then the file is mapped and read. False when it
    // cannot be mapped (an empty listing included).
    bool ParseResultFile(const std::string& path, const std::string& replacement = {});
    // Releases the mapping, reads the document's file again (after the
    // replacement) and resets every view; false leaves the views alone.
    bool Reload(const std::string& replacement = {});
    // Every view makes the first mark current and shows it, or has none.
    int ResetCurrentAnalysis();
    // A read of the mapping faulted or the file changed under it: read it
    // again, as a file watcher would. True when a reload was done.
    bool ReloadIfStale();

    const CResultListing& Listing() const noexcept { return m_listing; }
    const ResultAnalyses& GetAnalyses() const noexcept { return m_listing.Analyses(); }
    const std::string& GetHeading() const noexcept { return m_listing.Heading(); }

private:
    CResultListing m_listing;
    std::string m_error;  // why the last read failed
};

}  // namespace vexdesk

#pragma once

#include "platform/DocTemplate.h"

#include <functional>

namespace platform {

class CSingleDocFrame;
class CView;

// A template whose one document at a time shows in the application's
// single-document frame. New and Open first ask to save the document
// shown; it gives way only when the new one was made or read, so a file
// that cannot be opened loses nothing.
class CSingleDocTemplate : public CDocTemplate {
public:
    using ViewFactory = std::function<CView*(CDocument&)>;

    CSingleDocTemplate(int resourceId, const std::string& docString, DocumentFactory documents, ViewFactory views);

    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true) override;
    // The document shown; null before the first one.
    CDocument* CurrentDocument() const;

protected:
    bool CreateNewFrame(CDocument& document, bool makeVisible) override;
    void ActivateDocument(CDocument& document) override;
    void CloseFrames(CDocument& document) override;

private:
    static CSingleDocFrame* Frame();

    ViewFactory m_views;
};

}  // namespace platform

#pragma once

#include "platform/Document.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The seven fields of a template's document string, in order.
enum class DocString {
    WindowTitle,
    DocName,
    FileNewName,
    FilterName,
    FilterExt,
    RegFileTypeId,
    RegFileTypeName,
};

enum class MatchConfidence {
    No,
    Native,       // the extension is the template's
    AlreadyOpen,  // the template has the file open
};

// Creates the documents of one kind and owns them. At most one document per
// file: opening an open file brings its window up instead. The frames and
// views are the widget layer's (CMultiDocTemplate); this class runs without.
class CDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;

    // The document string holds the seven fields separated by "\n"; missing
    // trailing fields are empty.
    CDocTemplate(int resourceId, const std::string& docString, DocumentFactory factory);
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;
    virtual ~CDocTemplate();

    int ResourceId() const noexcept { return m_resourceId; }
    const std::string& GetDocString(DocString field) const;
    // The first extension of the filter field, with its ".", or empty.
    std::string DefaultExtension() const;
    // "Filter name|*.ext" for the file dialogs; empty without an extension.
    std::string FileFilter() const;

    // The extension field may list several extensions separated by ";";
    // they match ignoring letter case.
    MatchConfidence MatchDocType(const std::string& path) const;
    CDocument* FindDocument(const std::string& path) const;

    // An empty path makes a new untitled document. Null when the document
    // cannot be made, read or shown.
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // Closes the document's windows without asking and destroys it.
    virtual void CloseDocument(CDocument* document);
    // Asks every modified document; false as soon as one refuses.
    bool SaveAllModified();
    void CloseAllDocuments();

    std::vector<CDocument*> GetDocuments() const;

    // Called with each document opened from a file and shown, once its
    // window is there: the place for questions about the file, such as an
    // automatic copy to recover.
    using OpenedHandler = std::function<void(CDocument&)>;
    void SetOpenedHandler(OpenedHandler handler) { m_opened = std::move(handler); }

protected:
    // Widget layer: make a window on the document; false when it cannot.
    virtual bool CreateNewFrame(CDocument& /*document*/, bool /*makeVisible*/) { return true; }
    // Widget layer: bring the document's window to the front.
    virtual void ActivateDocument(CDocument& /*document*/) {}
    // Widget layer: close the document's windows, which detaches its views.
    virtual void CloseFrames(CDocument& /*document*/) {}

private:
    std::unique_ptr<CDocument> MakeDocument();
    CDocument* Adopt(std::unique_ptr<CDocument> document, bool makeVisible);

    int m_resourceId;
    std::string m_fields[7];
    DocumentFactory m_factory;
    OpenedHandler m_opened;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_untitledCount = 0;
};

// The application's templates, in registration order.
class CDocManager {
public:
    CDocTemplate& AddTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const noexcept { return m_templates; }

    // A template that has the file open first, else the first whose
    // extension matches; null for none.
    CDocTemplate* FindTemplateFor(const std::string& path) const;
    // Shows "Failed to open document:" with the path and the reason (the
    // system's, or that no template takes the kind) when none takes the file.
    CDocument* OpenDocumentFile(const std::string& path);
    bool SaveAllModified();
    void CloseAllDocuments();
    // Every template's filter, for the open dialog.
    std::string FileFilter() const;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

}  // namespace platform

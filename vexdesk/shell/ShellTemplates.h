#pragma once

#include "diagram/Diagram.h"
#include "platform/editkit/CrystalTextBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class CApplication;
class CDocTemplate;
class CDocument;
}  // namespace platform

// The nine document templates through which every document is opened, in
// registration order. Problems and submodels open in the checking editor,
// LaTeX sources in their editor, result listings in the result view and as
// plot documents (whose plots show
// as text until the plot window comes); until their own documents arrive,
// the others show their file as read-only plain text.

namespace vexdesk {

struct TemplateRow {
    int resourceId;
    // Window title, document name, new-file name, filter, extension,
    // registry type id and name, "\n" separated.
    const char* docString;
    int viewKind;
};
const std::vector<TemplateRow>& TemplateTable();

// Registers the nine templates with the application, in table order (the
// indices of DocumentServices.h).
void RegisterTemplates(platform::CApplication& application);

// The extension after the last ".", compared ignoring case by the callers.
std::string ExtensionOf(const std::string& path);

// Opening by extension: "lay" restores that screen layout (no document),
// "sch" opens a diagram, anything else goes to the template of its
// extension. Null when no document came of it.
platform::CDocument* OpenDocumentByExtension(const std::string& path);

// Opens the files one after the other through open (by extension unless
// given), as a drop or the command line names them. The plain boxes (OK
// alone) that opening them shows are held back until all have been tried:
// when two or more files failed (no document, or an error), one box lists
// the first few with their reasons and how many more; otherwise every box
// comes as it was, in order.
void OpenDocumentFiles(const std::vector<std::string>& paths,
                       const std::function<platform::CDocument*(const std::string&)>& open = {});

class CMainFrame;
class CForegroundProgress;

// While a large file opens: the wait cursor (until its window has been
// drawn and its whole text is in) and a status-bar progress item that
// follows the text going in. A diagram's item follows its reading and has a
// Cancel button, which ends the opening without a window.
// Smaller files and programs without a main frame get neither.
class CLargeFileOpening {
public:
    static constexpr std::uintmax_t LargeFileBytes = 2u << 20;

    explicit CLargeFileOpening(const std::string& path);
    ~CLargeFileOpening();
    CLargeFileOpening(const CLargeFileOpening&) = delete;
    CLargeFileOpening& operator=(const CLargeFileOpening&) = delete;

    bool IsActive() const noexcept { return m_frame != nullptr; }

private:
    CMainFrame* m_frame = nullptr;
    int m_key = -1;
    editkit::CCrystalTextBuffer::LoadProgress m_previous;
    std::unique_ptr<CForegroundProgress> m_diagram;
    diagram::ReadProgress m_previousDiagram;
};

// Reloads an open problem ("prb") or submodel document of the path when the
// file on disk is newer than its copy; false when none is open.
bool RefreshDocument(const std::string& path);

// The result listing takes a new file: the temporary listing, when given,
// replaces the document's file, which is then read again. Throws when the
// move fails; false for a document that is not shown as text.
bool ReloadTextDocument(platform::CDocument* document, const std::string& temporary = {});

}  // namespace vexdesk

#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Dialog.h"

namespace vexdesk {

class CModelDoc;
class CModelView;

// "Submodel Text": a submodel's text, read-only, in a modal dialog. An
// editor's unsaved text of the file is shown in place of the file's; a
// range (byte offsets into that text) shows one
// local definition. A path that cannot be opened leaves the dialog empty.
class CModelViewerDialog : public platform::CDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 346;

    CModelViewerDialog(std::string path, const std::pair<int, int>* range, QWidget* parent = nullptr);
    ~CModelViewerDialog() override;

    bool OnInitDialog() override;
    CModelView* GetView() const { return m_view; }
    CModelDoc* GetDocument() const { return m_document.get(); }

private:
    std::string m_path;
    bool m_hasRange = false;
    std::pair<int, int> m_range{0, 0};
    std::unique_ptr<CModelDoc> m_document;
    CModelView* m_view = nullptr;  // a child of the dialog
};

// Runs the viewer modally over the parent's window. The viewer lives on the
// heap, so that a window closed while it runs (the program ending) takes it
// along without freeing it twice.
void ShowModelViewer(const std::string& path, const std::pair<int, int>* range, QWidget* parent);

// The part of the text a local definition's range shows: from just past
// its keyword "DEFMAC" to its end, both byte offsets into that same text
// (so LF and CR LF files alike); limited to the text. The range may start
// at the keyword or, as the parser's declarations do, at the name, with
// white space and "::" comments between them.
std::string LocalDefinitionText(const std::string& text, int start, int end);

}  // namespace vexdesk

/*
 * Creates a problem document from a text and attaches an initialised view, so that a test can
 * place the caret by text offset.
 */
#pragma once

#include <string>

#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"

namespace vexdesk {

// A problem document with a view, the caret placed by the test.
class ViewedProblem {
public:
    explicit ViewedProblem(const std::string& text)
    {
        document.OnNewDocument();
        document.ReplaceText(text, nullptr, 9);
        view = new CProblemView;
        document.AddView(view);
        view->OnInitialUpdate();
    }
    ~ViewedProblem()
    {
        // Detached before it is deleted, because the document is destroyed only after this body
        // and must not keep a pointer to a dead view.
        document.RemoveView(view);
        delete view;
    }
    // The view is owned through a plain pointer, so a copy would delete it twice.
    ViewedProblem(const ViewedProblem&) = delete;
    ViewedProblem& operator=(const ViewedProblem&) = delete;
    void Caret(int offset) { view->SetCursorPos(document.GetTextBuffer().OffsetToPosition(offset)); }

    CProblemDoc document;
    CProblemView* view;
};

}  // namespace vexdesk

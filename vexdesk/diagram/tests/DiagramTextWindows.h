/*
 * Lets diagram tests find, read and open problem and submodel texts in real MDI windows. A test
 * creates the frame, which registers itself as the application's main frame, and calls
 * MakeTemplates with a function that makes the views. Finding and showing a text then go through
 * the template its index selects, while reading one bypasses the templates and hands the caller a
 * document of its own.
 */
#pragma once

// The related texts in real windows of a main frame, found and opened as the
// shell finds and opens them, for the diagram tests that reach their text.

#include <QMdiArea>

#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"

namespace diagram_test {

class CTextWindowServices : public vexdesk::CPlainTextServices {
public:
    vexdesk::CInputDoc* FindOpenTextDocument(int templateIndex, const std::string& path) override
    {
        // Gives null when the template finds no document, and also when the one it finds is not an
        // input document.
        return dynamic_cast<vexdesk::CInputDoc*>(Template(templateIndex).FindDocument(path));
    }
    std::unique_ptr<vexdesk::CInputDoc> ReadTextDocument(int templateIndex, const std::string& path) override
    {
        return vexdesk::ReadInputDocument(templateIndex == vexdesk::doctemplate::Submodel, path);
    }
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        platform::CDocument* document = Template(templateIndex).OpenDocumentFile(path);
        // Null stands for a document that did not open or has no view; otherwise the first view is
        // returned.
        return document && !document->GetViews().empty() ? document->GetViews().front() : nullptr;
    }
    // Every index other than Submodel selects the problem template. MakeTemplates must have run
    // before, as the pointers are empty until then.
    platform::CMultiDocTemplate& Template(int index)
    {
        return index == vexdesk::doctemplate::Submodel ? *submodels : *problems;
    }
    // Problem and submodel texts whose windows hold the views makeView makes.
    void MakeTemplates(const std::function<platform::CView*(platform::CDocument&)>& makeView)
    {
        problems = std::make_unique<platform::CMultiDocTemplate>(
            100, "Problem\nProblem\nProblem\nProblems (*.prb)\n.prb;.diaprb",
            [] { return std::make_unique<vexdesk::CProblemDoc>(); }, makeView);
        submodels = std::make_unique<platform::CMultiDocTemplate>(
            101, "Submodel\nSubmodel\nSubmodel\nSubmodels (*.mod)\n.mod",
            [] { return std::make_unique<vexdesk::CModelDoc>(); }, makeView);
    }
    void CloseAllDocuments()
    {
        problems->CloseAllDocuments();
        submodels->CloseAllDocuments();
    }

    std::unique_ptr<platform::CMultiDocTemplate> problems;
    std::unique_ptr<platform::CMultiDocTemplate> submodels;
};

// The application's main frame, which the text windows open in.
class CTextWindowFrame {
public:
    CTextWindowFrame() : m_frame(new platform::CMDIFrame)
    {
        platform::CApplication::Instance()->SetMainFrame(m_frame);
        m_frame->resize(800, 600);
        m_frame->show();
    }
    ~CTextWindowFrame()
    {
        // The text windows are closed while the frame still exists. The flush comes last, after
        // the main frame pointer is cleared, so that deletions still pending are done before the
        // next test.
        m_frame->MdiArea()->closeAllSubWindows();
        delete m_frame;
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        platform::test::FlushDeletes();
    }
    // The frame is deleted through a plain pointer in the destructor, so a copy would delete it
    // twice.
    CTextWindowFrame(const CTextWindowFrame&) = delete;
    CTextWindowFrame& operator=(const CTextWindowFrame&) = delete;

private:
    platform::CMDIFrame* m_frame;
};

}  // namespace diagram_test

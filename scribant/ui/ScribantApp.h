#pragma once

#include <memory>
#include <string>

#include "platform/Application.h"
#include "scribant/core/DocumentationHost.h"
#include "scribant/core/StartDocument.h"

class QTextBrowser;

namespace platform {
class CSingleDocTemplate;
class CTestHook;
}

namespace scribant {

class CMainFrame;
class CScribantLatexServices;

// The documentation editor: one run edits one kind of document, LaTeX
// sources or web pages, chosen from the command line.
class CScribantApp : public platform::CApplication {
    Q_OBJECT
public:
    CScribantApp(int& argc, char** argv);
    ~CScribantApp() override;

    static CScribantApp* Instance();

    // The template of the command line's kind, its document (a new one for
    // an empty line) and the main window. False when the document cannot be
    // opened: the program then ends without showing its window.
    bool InitInstance(const std::string& commandLine);
    DocumentKind Kind() const noexcept { return m_kind; }
    CMainFrame* Frame() const noexcept { return m_frame.get(); }
    platform::CSingleDocTemplate* Template() const noexcept { return m_template; }

    std::string GetProgramFolder() const;
    // Lets every modified document be saved (with the usual question);
    // false as soon as one refuses.
    bool SaveAllModifiedDocuments();
    // Opens the file in the viewer of the extension, or says why not.
    void RunViewer(const std::string& extension, const std::string& file);
    // "Ready" in the message pane.
    void ShowIdleStatus();
    // An empty text for pane 0 shows "Ready".
    void SetStatusText(const std::string& text, int pane);

    // The help page (under the program folder's help/) in the help window.
    void ShowHelpPage(const std::string& place);
    QTextBrowser* HelpBrowser() const;

    void AddTestVerbs(platform::CTestHook& hook);

private:
    void OpenFile();
    void OpenRecentFile(int index);
    void ShowAbout();

    DocumentKind m_kind = DocumentKind::Latex;
    platform::CSingleDocTemplate* m_template = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CScribantLatexServices> m_latexServices;
    std::unique_ptr<QTextBrowser> m_help;
};

}  // namespace scribant

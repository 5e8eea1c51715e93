#pragma once

// What the diagram window tests share: a document with its one view joined
// as the template joins them, and an environment of one model folder for the
// program's caches.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/InfoCaches.h"

namespace diagram_test {

struct CDiagramTestWindow {
    vexdesk::CDiagramDoc doc;
    std::unique_ptr<vexdesk::CDiagramView> view;
    ~CDiagramTestWindow()
    {
        if (view)
            doc.RemoveView(view.get());
    }
};

// The file's diagram (a new one for an empty path) in a 400 by 300 window.
inline std::unique_ptr<CDiagramTestWindow> OpenDiagramTestWindow(const std::string& path)
{
    auto window = std::make_unique<CDiagramTestWindow>();
    if (path.empty())
        EXPECT_TRUE(window->doc.OnNewDocument());
    else
        EXPECT_TRUE(window->doc.OnOpenDocument(path));
    window->view = std::make_unique<vexdesk::CDiagramView>(window->doc);
    window->doc.AddView(window->view.get());
    window->view->resize(400, 300);
    window->view->OnInitialUpdate();
    return window;
}

class CModelFolderEnvironment : public vexdesk::IInfoCacheEnvironment {
public:
    explicit CModelFolderEnvironment(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<std::string> GetModelFolders() const override { return {m_folder}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }

private:
    std::string m_folder;
};

}  // namespace diagram_test

#pragma once

// The diagram window of the window benchmarks: the 10^4-part sheet in a
// 1000 by 700 window, shown.

#include <cstdlib>
#include <memory>

#include "GridDiagramBench.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

namespace diagram_doc_bench {

struct CBenchWindow {
    CBenchWindow()
    {
        if (!doc.OnOpenDocument(Folder().path))
            std::abort();
        view = std::make_unique<vexdesk::CDiagramView>(doc);
        doc.AddView(view.get());
        view->resize(1000, 700);
        view->OnInitialUpdate();
        view->show();
    }
    ~CBenchWindow() { doc.RemoveView(view.get()); }
    vexdesk::CDiagramDoc doc;
    std::unique_ptr<vexdesk::CDiagramView> view;
};

}  // namespace diagram_doc_bench

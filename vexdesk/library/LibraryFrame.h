#pragma once

#include "platform/ChildFrame.h"

#include <memory>
#include <string>

namespace platform {
class CMultiDocTemplate;
}

namespace vexdesk {

class CLibraryOverview;
class CLibraryView;

// What a screen layout keeps of a library window.
struct LibraryWindowState {
    int zoomLevel = 0;
    int current = 0;
    int splitterWidth = 0;
    int scrollX = 0;
    int scrollY = 0;
    int overviewY = 0;
};

// A library's window: the overview and the symbol editor side by side.
class CLibraryFrame : public platform::CMDIChildFrame {
    Q_OBJECT
public:
    static constexpr int InitialOverviewWidth = 100;

    CLibraryFrame(platform::CMultiDocTemplate& docTemplate, platform::CDocument& document);

    CLibraryOverview* Overview() const;
    CLibraryView* Editor() const;
    int SplitterWidth() const;
    void SetSplitterWidth(int width);

    LibraryWindowState CaptureState() const;
    // Values out of range are brought into it (a layout may be older than
    // the file).
    void ApplyState(const LibraryWindowState& state);
};

// The template of symbol libraries: documents, the two panes and the frame.
std::unique_ptr<platform::CMultiDocTemplate> MakeLibraryTemplate(int resourceId, const std::string& docString,
                                                                 int viewKind);

}  // namespace vexdesk

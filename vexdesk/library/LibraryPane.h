#pragma once

#include "platform/ChildFrame.h"
#include "platform/View.h"

namespace vexdesk {

class CLibraryDoc;

// What the two panes of a library window share: their document, the other
// pane and the keys that run a command only while it is enabled.
class CLibraryPane : public platform::CView {
    Q_OBJECT
public:
    CLibraryDoc* GetLibraryDoc() const;

protected:
    // The pane of the window at (0, column) when it is of that class.
    template <class Pane>
    Pane* SiblingPane(int column) const
    {
        const platform::CMDIChildFrame* frame = GetParentFrame();
        return frame ? dynamic_cast<Pane*>(frame->Pane(0, column)) : nullptr;
    }
    // A key's command runs as its menu item would: not while disabled.
    bool RunIfEnabled(int id);
};

}  // namespace vexdesk

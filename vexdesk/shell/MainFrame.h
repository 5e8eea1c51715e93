#pragma once

#include "platform/MDIFrame.h"

namespace vexdesk {

// The one top-level window of the environment. Its object name is the class
// name other programs look for.
class CMainFrame : public platform::CMDIFrame {
    Q_OBJECT
public:
    CMainFrame();
};

}  // namespace vexdesk

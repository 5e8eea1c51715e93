#pragma once

#include "vexdesk/analysis/PageState.h"

namespace platform {
class CDialogForm;
}

// The page widgets' side of CPageControls: the state shown in the form's
// controls without a signal, and the user's clicks read back.

namespace vexdesk {

// Checks, enabled flags, combo items and selections into the controls.
void ShowPageControls(const platform::CDialogForm& form, const CPageControls& controls);
// The checks of the form's check boxes and radios into the state.
void ReadPageButtons(const platform::CDialogForm& form, CPageControls& controls);

}  // namespace vexdesk

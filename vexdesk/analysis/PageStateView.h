#pragma once

#include <initializer_list>

#include "vexdesk/analysis/PageState.h"

class QWidget;

namespace platform {
class CDialogForm;
}

// The page widgets' side of CPageControls: the state shown in the form's
// controls without a signal, and the user's clicks read back.

namespace vexdesk {

// The radios exclude each other and no others of the form.
void GroupRadios(platform::CDialogForm& form, QWidget* owner, std::initializer_list<int> ids);
// Checks, enabled flags, combo items and selections into the controls.
void ShowPageControls(const platform::CDialogForm& form, const CPageControls& controls);
// The checks of the form's check boxes and radios into the state.
void ReadPageButtons(const platform::CDialogForm& form, CPageControls& controls);

}  // namespace vexdesk

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "vexdesk/analysis/PageState.h"

// The page widgets' side of CPageControls: the state shown in the form's
// controls without a signal, and the user's clicks read back.

namespace vexdesk {

// Checks, enabled flags, combo items and selections into the controls.
void ShowPageControls(const platform::CDialogForm& form, const CPageControls& controls);
// The checks of the form's check boxes and radios into the state.
void ReadPageButtons(const platform::CDialogForm& form, CPageControls& controls);

// The radio groups of a page state (SaveRadios, LoadRadios) in an exchange.
template <class State>
void ExchangeRadios(platform::CDataExchange& dx, const platform::CDialogForm& form, State& state)
{
    if (dx.IsSaving()) {
        ReadPageButtons(form, state.controls);
        state.SaveRadios();
    } else {
        state.LoadRadios();
        ShowPageControls(form, state.controls);
    }
}

class CAnalysisPage;
class CTreeListCtrl;

// The rows' column texts, their images (none: no images) and the current
// row (-1 none) into the tree list; only what changed is redrawn, and no
// notification fires.
void ShowTreeRows(CTreeListCtrl& tree, const std::vector<std::vector<std::string>>& rows,
                  const std::vector<int>& images, int current);
// Runs the handler each time the page's sheet turns to the page.
void OnPageTurnedCurrent(CAnalysisPage& page, std::function<void()> handler);

}  // namespace vexdesk

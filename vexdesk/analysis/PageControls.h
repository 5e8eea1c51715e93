#pragma once

// Small helpers over the controls of a dialog form, shared by the analysis
// pages and dialogs that set controls by id.

#include <initializer_list>
#include <string>
#include <vector>

#include <cstdint>

#include "vexdesk/analysis/AnalysisData.h"

class QAbstractButton;
class QWidget;

namespace platform {
class CDataExchange;
class CDialogForm;
struct DialogItem;
}

namespace vexdesk {

class CTreeListCtrl;

// A label and an edit box of a dialog template, at x, y.
platform::DialogItem FormLabel(int id, const char* text, int x, int y, int width = 40);
platform::DialogItem FormEdit(int id, int x, int y, int width = 50);

QAbstractButton* FormButton(const platform::CDialogForm& form, int id);
bool IsFormChecked(const platform::CDialogForm& form, int id);
void SetFormChecked(const platform::CDialogForm& form, int id, bool checked);
void EnableFormControls(const platform::CDialogForm& form, std::initializer_list<int> ids, bool enable);
std::string FormText(const platform::CDialogForm& form, int id);
void SetFormText(const platform::CDialogForm& form, int id, const std::string& text);
// A tree list in the place of the placeholder; the form (and the test hook)
// knows it by the placeholder's id.
CTreeListCtrl* MakeFormTree(platform::CDialogForm& form, QWidget* owner, int placeholder, std::uint32_t style,
                            const std::string& key);
// Saving fails at the first value of the list that would not read back
// (FirstUnreadableValue): its row of the tree of the id is selected and
// focused, and the message names the row.
void CheckValueCells(platform::CDataExchange& dx, int treeId, CTreeListCtrl& tree,
                     const std::vector<InitialValueEntry>& list);
void CheckControlValueCells(platform::CDataExchange& dx, int treeId, CTreeListCtrl& tree,
                            const std::vector<IndexedValue>& list);
// The radio buttons exclude each other and no others of the form.
void GroupFormRadios(const platform::CDialogForm& form, QWidget* owner, std::initializer_list<int> ids);

}  // namespace vexdesk

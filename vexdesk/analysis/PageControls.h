#pragma once

// Small helpers over the controls of a dialog form, shared by the analysis
// pages and dialogs that set controls by id.

#include <initializer_list>
#include <string>

class QAbstractButton;
class QWidget;

namespace platform {
class CDialogForm;
}

namespace vexdesk {

QAbstractButton* FormButton(const platform::CDialogForm& form, int id);
bool IsFormChecked(const platform::CDialogForm& form, int id);
void SetFormChecked(const platform::CDialogForm& form, int id, bool checked);
void EnableFormControls(const platform::CDialogForm& form, std::initializer_list<int> ids, bool enable);
std::string FormText(const platform::CDialogForm& form, int id);
void SetFormText(const platform::CDialogForm& form, int id, const std::string& text);
// The radio buttons exclude each other and no others of the form.
void GroupFormRadios(const platform::CDialogForm& form, QWidget* owner, std::initializer_list<int> ids);

}  // namespace vexdesk

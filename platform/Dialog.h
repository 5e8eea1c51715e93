#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class QLayout;

namespace platform {

// The command whose help topic F1 shows in a dialog that has no help of its
// own (an int property of the dialog).
inline constexpr const char* kHelpCommandProperty = "helpCommand";
// The dialog template id whose help topic F1 shows in a dialog not made
// from a template (an int property of the dialog).
inline constexpr const char* kHelpDialogProperty = "helpDialog";

// Standard button ids of dialog templates.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDHELP = 9;

enum class ControlKind {
    Label,
    Edit,
    MultiLineEdit,
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    ComboBox,      // editable text with a drop-down list
    DropDownList,  // choice from the list only
    ListBox,
    GroupBox,
    // An empty slot of the layout that a control made at initialisation
    // takes (ReplacePlaceholder); it shows nothing and takes no focus.
    Placeholder,
};

// One control of a template; the rectangle is in dialog units.
struct DialogItem {
    int id = -1;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Starts a group of controls (the previous ones end theirs here).
    bool group = false;
    // Makes a control of the dialog's own kind in place of the kind's.
    std::function<QWidget*()> make = nullptr;
};

// A dialog or property page described in code. Controls are laid out by
// rows of the rectangles unless the coordinates are asked for.
struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::vector<DialogItem> items;
    bool useCoordinates = false;
    int width = 0;
    int height = 0;
};

// A failed exchange: the dialog stays open with the control focused.
class CExchangeFailed : public std::runtime_error {
public:
    CExchangeFailed() : std::runtime_error("dialog exchange failed") {}
};

class CDialogForm;

// One pass of data exchange between a form's controls and its values.
class CDataExchange {
public:
    CDataExchange(CDialogForm& form, bool saveAndValidate) : m_form(form), m_saveAndValidate(saveAndValidate) {}

    bool IsSaving() const noexcept { return m_saveAndValidate; }
    CDialogForm& Form() const noexcept { return m_form; }
    // The control of the id, remembered as the one Fail focuses; null when
    // the form has none.
    QWidget* PrepareCtrl(int id);
    [[noreturn]] void Fail();
    QWidget* LastControl() const noexcept { return m_last; }

private:
    CDialogForm& m_form;
    bool m_saveAndValidate;
    QWidget* m_last = nullptr;
};

// Text exchange with an edit, a combo box's text, a label or a button (UTF-8);
// nothing when the form has no control of the id.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// A whole number; saving text that is not one fails the exchange.
void DDX_Text(CDataExchange& dx, int id, int& value);
void DDX_Check(CDataExchange& dx, int id, bool& value);
// The text of a combo box: the edit text, or the current item's.
void DDX_CBString(CDataExchange& dx, int id, std::string& value);
void DDX_CBIndex(CDataExchange& dx, int id, int& index);

// Controls of a template inside a widget, found by id in template order.
// Shared by dialogs and property pages.
class CDialogForm {
public:
    CDialogForm(const CDialogForm&) = delete;
    CDialogForm& operator=(const CDialogForm&) = delete;
    virtual ~CDialogForm() = default;

    int TemplateId() const noexcept { return m_template.id; }
    const DialogTemplate& Template() const noexcept { return m_template; }
    QWidget* GetDlgItem(int id) const;
    // The id of a control (or of a widget inside one); -1 for none.
    int ControlId(const QWidget* widget) const;
    // The ids of the controls in template order.
    const std::vector<int>& ControlIds() const noexcept { return m_order; }
    // The control before the id's in template order; -1 for none.
    int PreviousControlId(int id) const;
    bool IsGroupStart(int id) const;

    // Runs DoDataExchange; a failure focuses the control and answers false.
    bool UpdateData(bool saveAndValidate = true);
    // The control that the last failed exchange focused; null after one
    // that passed.
    QWidget* FailedControl() const noexcept { return m_failed; }
    virtual void DoDataExchange(CDataExchange& /*dx*/) {}

    // The widget takes the control's place: its slot in the layout (or its
    // geometry), its place in the tab order and its id; the old control is
    // deleted. False when the form has no control of the id.
    bool ReplacePlaceholder(int id, QWidget* widget);

    // Context help for a control (0 when none has the focus).
    virtual void OnHelpInfo(int /*controlId*/) {}

protected:
    explicit CDialogForm(DialogTemplate dialogTemplate) : m_template(std::move(dialogTemplate)) {}
    // Makes the controls in the widget; buttons with ids 1, 2 and 9 go into
    // the button row when there is one.
    void BuildControls(QWidget& owner, QLayout* buttonRow);
    // Routes F1, Shift+F1 and What's This clicks in the widget to OnHelpInfo.
    void InstallHelp(QWidget& owner);
    // The control of the id becomes the widget (one that took a placeholder's
    // place); the id keeps its place in the template order.
    void ReplaceControl(int id, QWidget* widget);
    // A push button was clicked.
    virtual void OnButton(int /*id*/) {}

private:
    DialogTemplate m_template;
    std::map<int, QWidget*> m_controls;
    std::vector<int> m_order;
    QPointer<QWidget> m_failed;
};

// A modal dialog from a template. OK takes the values (staying open when
// that fails), Cancel leaves them, Help calls OnHelp.
class CDialog : public QDialog, public CDialogForm {
    Q_OBJECT
public:
    explicit CDialog(DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    // Fills the controls and runs the dialog: IDOK, IDCANCEL (Escape, the
    // close box) or the code given to EndDialog.
    int DoModal();
    // Closes the dialog; DoModal answers the code.
    void EndDialog(int result);
    // Before the dialog shows: fills the controls from the values.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp() {}
    // F1 does what Help does unless the dialog has help for its controls.
    void OnHelpInfo(int /*controlId*/) override { OnHelp(); }
    // The title-bar "?" button.
    void EnableContextHelp(bool enable = true);

protected:
    void OnButton(int id) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};

}  // namespace platform

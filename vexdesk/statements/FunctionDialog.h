#pragma once

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "vexdesk/statements/FunctionComposer.h"
#include "vexdesk/statements/SupportDlg.h"

class QLineEdit;

// The insert-function dialog: a property sheet inside the dialog whose first
// page says which function is defined (altered built-in, roots, coefficients,
// table or impulse) and whose three further pages hold the modifiers
// (transformation A-E, limits and slopes, period). Every change of a field
// recomposes the statement through the function composer; the modifier tabs
// are usable only while the kind page allows modifiers.

namespace platform {
class CPropertySheet;
}
struct FunctionRecord;

namespace vexdesk {

class CTabWidgetEx;
class CTreeListCtrl;
class CTreeListItem;

// Control ids of the function dialog and its pages.
namespace fnid {
inline constexpr int SheetSlot = 1190;
inline constexpr int Identifier = 1106;
inline constexpr int FunctionList = 1196;
inline constexpr int Constant = 1087;
inline constexpr int List = 1188;
inline constexpr int InsertRow = 1185;
inline constexpr int DeleteRow = 1069;
inline constexpr int L1 = 1112;
inline constexpr int L2 = 1113;
inline constexpr int TD = 1141;
inline constexpr int TR = 1146;
inline constexpr int TT = 1147;
inline constexpr int TF = 1142;
inline constexpr int A = 1076;
inline constexpr int B = 1080;
inline constexpr int C = 1083;
inline constexpr int D = 1088;
inline constexpr int E = 1095;
inline constexpr int FormulaButton = 1017;
inline constexpr int L = 1111;
inline constexpr int SL = 1137;
inline constexpr int U = 1149;
inline constexpr int SU = 1139;
inline constexpr int SlopeBelowLabel = 1263;
inline constexpr int SLLabel = 1269;
inline constexpr int SlopeAboveLabel = 1264;
inline constexpr int SULabel = 1270;
inline constexpr int P = 1123;
}  // namespace fnid

// The edit of each modifier in the order of ModifierNames.
extern const int ModifierEditIds[ModifierCount];
// The edit of each pulse parameter in the order of PulseParameterNames.
extern const int PulseEditIds[PulseParameterCount];

class CInsertFunctionDlg;

// Base of every page of the function dialog.
class CInsertFunctionPage : public CSupportPage {
    Q_OBJECT
public:
    CInsertFunctionPage(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    void SetDialog(CInsertFunctionDlg* dialog) noexcept { m_dialog = dialog; }
    CInsertFunctionDlg* Dialog() const noexcept { return m_dialog; }

    // The kind text of the statement and whether the modifier list follows
    // without ", ": "" and set for pages that are no kind page.
    virtual FunctionKindText GetFunctionText() { return {"", true}; }
    virtual bool AllowsModifiers() { return false; }

    void DoDataExchange(platform::CDataExchange& dx) override;
    // The page came to the front: the shared expression window writes here.
    virtual void OnSetActive();

protected:
    // Asks the dialog to recompose (nothing outside a dialog or while the
    // page puts its fields into its widgets).
    void Recompose();
    void OnButton(int id) override;
    // The edits whose focus the page remembers as its value edit.
    void TrackFocus(std::initializer_list<int> ids);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* Edit(int id) const;
    std::string EditText(int id) const;
    void SetEditText(int id, const std::string& text);

    int m_focusedEdit = 0;
    bool m_loading = false;

private:
    CInsertFunctionDlg* m_dialog = nullptr;
};

// Base of the kind pages: the identifier (empty until typed or preset) and
// the edit mode.
class CInsertFunctionPropertiesPage : public CInsertFunctionPage {
    Q_OBJECT
public:
    CInsertFunctionPropertiesPage(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    void SetIdentifier(const std::string& identifier) { m_identifier = identifier; }
    const std::string& Identifier() const noexcept { return m_identifier; }
    // The value texts of the statement being edited, in the order written.
    void SetEditValues(std::vector<std::string> values)
    {
        m_editMode = true;
        m_editValues = std::move(values);
    }
    bool IsEditMode() const noexcept { return m_editMode; }

    bool AllowsModifiers() override { return !m_identifier.empty(); }
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    // The page's widgets into its fields.
    virtual void ReadFields();
    void OnFieldChanged();

    std::string m_identifier;
    bool m_editMode = false;
    std::vector<std::string> m_editValues;
};

// Base of the kind pages that list values in a tree list.
class CInsertFunctionPageList : public CInsertFunctionPropertiesPage {
    Q_OBJECT
public:
    CInsertFunctionPageList(platform::DialogTemplate dialogTemplate, std::uint32_t style, std::string layoutKey,
                            std::pair<int, int> columnTitles, QWidget* parent = nullptr);

    CTreeListCtrl* List() const noexcept { return m_list; }
    QLineEdit* GetValueEdit() override;
    bool OnInitDialog() override;

protected:
    void OnButton(int id) override;
    // The rows as (first column, second column) in display order.
    std::vector<std::pair<std::string, std::string>> Rows() const;
    void AppendRow(const std::string& first, const std::string& second);
    // Edit mode: the rows from the edited statement's value texts.
    virtual void FillRows() = 0;

    CTreeListCtrl* m_list;

private:
    std::uint32_t m_style;
    std::string m_layoutKey;
    std::pair<int, int> m_columnTitles;
};

class CInsertFunctionAlteredPage : public CInsertFunctionPropertiesPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 323;
    explicit CInsertFunctionAlteredPage(QWidget* parent = nullptr);

    // The function selected when the page opens (edit mode); -1 for none.
    void SetPresetFunction(int code) { m_fields.function = code; }
    const AlteredFields& Fields() const noexcept { return m_fields; }
    CTreeListCtrl* List() const noexcept { return m_list; }

    FunctionKindText GetFunctionText() override;
    bool AllowsModifiers() override;
    bool OnInitDialog() override;

private:
    void ReadFields() override;

    AlteredFields m_fields;
    CTreeListCtrl* m_list;
};

class CInsertFunctionRootPage : public CInsertFunctionPageList {
    Q_OBJECT
public:
    static constexpr int TemplateId = 328;
    explicit CInsertFunctionRootPage(QWidget* parent = nullptr);

    const RootFields& Fields() const noexcept { return m_fields; }
    FunctionKindText GetFunctionText() override;
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void ReadFields() override;
    void FillRows() override;

    RootFields m_fields;
};

class CInsertFunctionPolyPage : public CInsertFunctionPageList {
    Q_OBJECT
public:
    static constexpr int TemplateId = 326;
    explicit CInsertFunctionPolyPage(QWidget* parent = nullptr);

    const PolyFields& Fields() const noexcept { return m_fields; }
    FunctionKindText GetFunctionText() override;

private:
    void ReadFields() override;
    void FillRows() override;

    PolyFields m_fields;
};

class CInsertFunctionTabPage : public CInsertFunctionPageList {
    Q_OBJECT
public:
    static constexpr int TemplateId = 329;
    explicit CInsertFunctionTabPage(QWidget* parent = nullptr);

    const TabFields& Fields() const noexcept { return m_fields; }
    FunctionKindText GetFunctionText() override;

private:
    void ReadFields() override;
    void FillRows() override;

    TabFields m_fields;
};

class CInsertFunctionPulsePage : public CInsertFunctionPropertiesPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 327;
    explicit CInsertFunctionPulsePage(QWidget* parent = nullptr);

    void SetValue(int parameter, const std::string& text) { m_fields.values[parameter] = text; }
    const PulseFields& Fields() const noexcept { return m_fields; }
    FunctionKindText GetFunctionText() override;
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

private:
    void ReadFields() override;

    PulseFields m_fields;
};

// The pages of the modifiers: each holds some of the eleven texts.
class CInsertFunctionModifierPage : public CInsertFunctionPage {
    Q_OBJECT
public:
    CInsertFunctionModifierPage(platform::DialogTemplate dialogTemplate, std::vector<int> modifiers,
                                QWidget* parent = nullptr);

    // Its texts into the modifier fields (the others stay).
    void Collect(ModifierFields& fields) const;
    void SetModifier(int modifier, const std::string& text);
    QLineEdit* GetValueEdit() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

protected:
    virtual void OnEditChanged(int id);

    std::vector<int> m_modifiers;  // indices of ModifierNames
    ModifierFields m_fields;
};

// The button that shows the transformation formula around the function's
// identifier (its text).
class CFormulaButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFormulaButton(QWidget* parent = nullptr) : QPushButton(parent) {}
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CInsertFunctionAugmentingPage : public CInsertFunctionModifierPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 324;
    explicit CInsertFunctionAugmentingPage(QWidget* parent = nullptr);
    void OnSetActive() override;
};

class CInsertFunctionTrimmingPage : public CInsertFunctionModifierPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 330;
    explicit CInsertFunctionTrimmingPage(QWidget* parent = nullptr);
    bool OnInitDialog() override;

protected:
    void OnEditChanged(int id) override;

private:
    void EnableSlope(int limit);
};

class CInsertFunctionPeriodicityPage : public CInsertFunctionModifierPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 325;
    explicit CInsertFunctionPeriodicityPage(QWidget* parent = nullptr);
};

class CInsertFunctionDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 322;
    // The kind page follows the function code (24 PULSE, 25 TAB, 27 POLY,
    // 28 ROOT, any other an altered built-in function).
    explicit CInsertFunctionDlg(int functionCode = 1, QWidget* parent = nullptr);
    ~CInsertFunctionDlg() override;

    void SetContext(const StatementContext& context) override;
    void SetPresetName(const std::string& name) override;
    // Edit mode: the pages filled from a parsed function record; parameters
    // not written keep their default texts.
    void SetFunctionRecord(const FunctionRecord& record);

    FunctionKind Kind() const noexcept { return m_kind; }
    CInsertFunctionPropertiesPage& KindPage() const noexcept { return *m_kindPage; }
    CInsertFunctionAugmentingPage& TransformationPage() noexcept { return m_transformation; }
    CInsertFunctionTrimmingPage& TrimmingPage() noexcept { return m_trimming; }
    CInsertFunctionPeriodicityPage& PeriodicityPage() noexcept { return m_periodicity; }
    platform::CPropertySheet& Sheet() const noexcept { return *m_sheet; }
    CTabWidgetEx& Tabs() const noexcept { return *m_tabs; }

    // Rebuilds the statement and the preview and follows the kind page with
    // the modifier tabs.
    void ComposeStatement();
    // The expression window, shared by the pages, writes into the page.
    void ShowExpressionFor(CInsertFunctionPage& page);
    void TargetExpressionAt(CInsertFunctionPage& page);

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    void OnButton(int id) override;

private:
    // Brings a page to the front without asking the one shown.
    void ShowPageUnchecked(int index);
    // Takes the page's values with the page in front; false when a field
    // fails (the page then stays in front).
    bool ValidatePage(CInsertFunctionPage& page);

    FunctionKind m_kind;
    // Made in this order: the kind page, the sheet, the modifier pages.
    CInsertFunctionPropertiesPage* m_kindPage;
    CTabWidgetEx* m_tabs;
    platform::CPropertySheet* m_sheet;
    CInsertFunctionAugmentingPage m_transformation;
    CInsertFunctionTrimmingPage m_trimming;
    CInsertFunctionPeriodicityPage m_periodicity;
    bool m_initialised = false;
};

// Whether the dialog can show the function whole: a kind it has a page for,
// and no values read from a function file (FILE is no field of the dialog).
bool IsEditableFunction(const FunctionRecord& record);

// A function dialog of the record's kind filled from it; null when the kind
// has no dialog.
std::unique_ptr<CSupportDlg> CreateFunctionEditDialog(QWidget* parent, const FunctionRecord& record);

// Puts the function dialog into the kind -> dialog table.
void RegisterFunctionDialog();

}  // namespace vexdesk

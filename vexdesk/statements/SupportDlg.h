#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "vexdesk/statements/StatementContext.h"
#include "vexdesk/text/ExpressionDialog.h"
#include "vexdesk/ui/CSDialog.h"

class QLineEdit;
class QToolBar;

// The statement dialog framework. Every dialog or page that composes one
// statement of the modelling language derives from CSupportDlg or
// CSupportPage; both give their work to one embedded CSupportDlgHelper: the
// live preview (control 1251), the unit-prefix bar over placeholder 1213,
// "Expression..." (1024) with the shared expression helper, the remembered
// position, and on Insert (1185) the check that parses the text with the
// statement in place and offers to declare a name the parse does not know.
//
// Derived dialogs
// - build their template with the framework's controls (StatementDialogItems
//   gives them) and their own fields;
// - recompose the statement whenever a field changes and call
//   SetStatementText, which also shows it in the preview;
// - exchange their fields in DoDataExchange after calling the base;
// - override GetValueEdit when the field that prefixes and the expression
//   helper write into is not the edit 1150;
// - override SetPresetName when the framework may open them nested with a
//   name filled in (the equation's left-hand side, a function's name).
//
// Nested dialogs and the statement commands of the text views find dialogs
// through one table, kind -> factory (RegisterStatementDialog): the kinds
// are the SymbolKind codes of the statements (StatementKind below), the
// sub-kind a function code. A kind nobody registered gives no dialog: then
// an undefined function or an "other variable" is reported with the
// parser's message instead of being declared on the spot.

namespace vexdesk {

// Control ids every statement dialog has.
namespace stmtid {
inline constexpr int Preview = 1251;
inline constexpr int StatementGroup = 1362;
inline constexpr int Insert = 1185;
inline constexpr int Expression = 1024;
inline constexpr int PrefixBar = 1213;
inline constexpr int ValueEdit = 1150;
inline constexpr int MessageText = 1198;
inline constexpr int FirstChoice = 1228;
inline constexpr int SecondChoice = 1229;
}  // namespace stmtid

// Unit prefixes: commands 6169..6178 type these after a number.
inline constexpr int FirstPrefixCommand = 6169;
inline constexpr int PrefixCount = 10;
// The text a prefix command types; empty for other commands.
std::string UnitPrefixText(int command);

// Statement kinds of the dialog table (SymbolKind codes).
namespace StatementKind {
inline constexpr int Element = 19;
inline constexpr int InductiveCoupling = 36;
inline constexpr int BasicBlock = 37;
inline constexpr int Equation = 39;
inline constexpr int Event = 43;
inline constexpr int Function = 48;
inline constexpr int Submodel = 52;
}  // namespace StatementKind

class CSupportDlg;
class CSupportDlgHelper;

// Makes a dialog of a statement kind; subKind is the function code for
// functions, 1 otherwise.
using StatementDialogFactory = std::function<std::unique_ptr<CSupportDlg>(QWidget* parent, int subKind)>;
// Registers (or with an empty factory removes) the dialog of a kind.
void RegisterStatementDialog(int kind, StatementDialogFactory factory);
bool HasStatementDialog(int kind);
// A new dialog of the kind, owned by the caller; null for a kind without one.
std::unique_ptr<CSupportDlg> CreateStatementDialog(QWidget* parent, int kind, int subKind);

// The controls of the framework, in the template's order: the statement
// group with its preview, Insert, Cancel, Help, "Expression..." and the
// prefix bar's placeholder. y is where the group starts.
std::vector<platform::DialogItem> StatementDialogItems(int y);

// What the helper needs of the dialog or page that embeds it.
class IStatementOwner {
public:
    virtual ~IStatementOwner() = default;
    virtual QWidget* OwnerWidget() = 0;
    virtual platform::CDialogForm& OwnerForm() = 0;
    virtual QLineEdit* GetValueEdit() = 0;
    virtual std::string GetStatementText() const = 0;
    // Ends the dialog with IDOK (a page: nothing).
    virtual void AcceptStatement() = 0;
};

// The work of both bases; one per dialog or page.
class CSupportDlgHelper {
public:
    explicit CSupportDlgHelper(IStatementOwner& owner);
    virtual ~CSupportDlgHelper();
    CSupportDlgHelper(const CSupportDlgHelper&) = delete;
    CSupportDlgHelper& operator=(const CSupportDlgHelper&) = delete;

    void SetContext(const StatementContext& context);
    void CopyContext(CSupportDlgHelper& target) const;
    const StatementContext& Context() const noexcept { return m_context; }
    int DocumentOffset() const noexcept { return m_context.documentOffset; }

    // Prefix bar, shared expression window, remembered position.
    void Initialize();
    // Takes the fields, checks the statement, ends the dialog: false when the
    // dialog stays open.
    bool OnOK();
    bool CheckStatement(bool ignorePrecedence);
    // The declarations offered by the check (choice as in the Unknown
    // Identifier and Unknown Function dialogs).
    void DeclareIdentifier(int choice, const std::string& name);
    void DefineFunction(int choice, const std::string& name);
    void ShowExpressionDialog();
    void InsertText(const std::string& text, int back);
    void InsertUnitPrefix(int command);
    void SaveLayout();

    QToolBar* PrefixBar() const noexcept { return m_prefixBar; }
    CExpressionDlg* ExpressionWindow() const noexcept { return m_expression.get(); }
    const std::set<std::string>& DeclaredIdentifiers() const noexcept { return m_declaredIdentifiers; }
    const std::set<std::string>& DefinedFunctions() const noexcept { return m_definedFunctions; }

private:
    // A nested dialog's helper shares this one's expression window and
    // links back to it.
    void Adopt(CSupportDlgHelper& nested);
    // Inserts at from (or replaces to from..to) in the document, moving the
    // offsets of this helper and of every helper up the parent chain when the
    // edit lies at or before the insertion point.
    bool EditDocument(int from, int to, const std::string& text);
    // Runs a nested statement dialog and inserts its statement at the
    // insertion point; false when it was cancelled or does not exist. gone:
    // the owner was deleted while the nested dialog ran.
    bool RunNested(int kind, int subKind, const std::string& name, bool& gone);
    void GiveExpressionWindowBack();

    IStatementOwner& m_owner;
    QToolBar* m_prefixBar = nullptr;
    std::shared_ptr<CExpressionDlg> m_expression;
    CSupportDlgHelper* m_root = nullptr;
    CSupportDlgHelper* m_parent = nullptr;
    bool m_expressionWasVisible = false;
    StatementContext m_context;
    std::set<std::string> m_declaredIdentifiers;
    std::set<std::string> m_definedFunctions;
};

// The base of statement dialogs.
class CSupportDlg : public CCSDialog, public IStatementOwner, public IExpressionTarget {
    Q_OBJECT
public:
    CSupportDlg(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    virtual void SetContext(const StatementContext& context);
    // The edit that unit prefixes and the expression helper write into: the
    // edit 1150 unless overridden.
    QLineEdit* GetValueEdit() override;
    std::string GetStatementText() const override { return m_statement; }
    // The statement as composed when the dialog had initialised, before the
    // user changed anything; equal to GetStatementText while nothing changed.
    const std::string& OpeningStatementText() const noexcept { return m_openingStatement; }
    // A name the framework fills in when it opens the dialog nested; nothing
    // by default.
    virtual void SetPresetName(const std::string& /*name*/) {}

    CSupportDlgHelper& Helper() noexcept { return m_helper; }

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // IExpressionTarget
    void InsertExpressionText(const std::string& text, int moveBack) override;
    void UndoExpressionInsert() override {}

protected:
    // Keeps the statement and shows it in the preview.
    void SetStatementText(const std::string& text);
    void OnButton(int id) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QWidget* OwnerWidget() override { return this; }
    platform::CDialogForm& OwnerForm() override { return *this; }
    void AcceptStatement() override { EndDialog(platform::IDOK); }

private:
    CSupportDlgHelper m_helper;
    std::string m_statement;
    std::string m_openingStatement;
    bool m_shown = false;
};

// The base of statement pages; the page's owner gives its helper the context
// with CopyContext.
class CSupportPage : public CCSPropertyPage, public IStatementOwner, public IExpressionTarget {
    Q_OBJECT
public:
    CSupportPage(platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    QLineEdit* GetValueEdit() override;
    std::string GetStatementText() const override { return m_statement; }
    CSupportDlgHelper& Helper() noexcept { return m_helper; }

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

    void InsertExpressionText(const std::string& text, int moveBack) override;
    void UndoExpressionInsert() override {}

protected:
    void SetStatementText(const std::string& text);

    QWidget* OwnerWidget() override { return this; }
    platform::CDialogForm& OwnerForm() override { return *this; }
    void AcceptStatement() override {}

private:
    CSupportDlgHelper m_helper;
    std::string m_statement;
};

// The base of the diagram editor's part-property dialogs.
class CPartPropsDlg : public CSupportDlg {
    Q_OBJECT
public:
    CPartPropsDlg(int partIndex, platform::DialogTemplate dialogTemplate, QWidget* parent = nullptr);
    int PartIndex() const noexcept { return m_partIndex; }

protected:
    int m_partIndex;
    std::string m_text;
    int m_value = 0;
};

// "Unknown Identifier" (379) and "Unknown Function" (403): the parser's
// message and two choices; a double click on a choice is OK.
class CUnknownNameDlg : public CCSDialog {
    Q_OBJECT
public:
    CUnknownNameDlg(platform::DialogTemplate dialogTemplate, const std::string& message, QWidget* parent = nullptr);
    int Choice() const noexcept { return m_choice; }
    void SetChoice(int choice) { m_choice = choice; }

    void DoDataExchange(platform::CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    std::string m_message;
    int m_choice = 0;
};

class CUnknownIdentifierDlg : public CUnknownNameDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 379;
    explicit CUnknownIdentifierDlg(const std::string& message, QWidget* parent = nullptr);
};

class CUnknownFunctionDlg : public CUnknownNameDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 403;
    explicit CUnknownFunctionDlg(const std::string& message, QWidget* parent = nullptr);
};

}  // namespace vexdesk

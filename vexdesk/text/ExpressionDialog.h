#pragma once

// The "Expressions" helper: what may be written in an expression at the
// caret (variables of the parsed system by kind and submodel instance, greyed
// when defined after the caret; built-in and user functions; operators). A
// double click inserts the choice into the target. CExpressionContent holds
// the rules without a window; CExpressionDlg shows them in three splitter
// panes.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vexdesk/ui/TreeListModel.h"

class CSystemInfo;
class QLabel;
class QPushButton;
class QSplitter;

namespace vexdesk {

class CTreeListCtrl;

inline constexpr int IDD_EXPRESSION = 315;
inline constexpr int IDC_EXPR_VARIABLES = 1393;
inline constexpr int IDC_EXPR_FUNCTIONS = 1173;
inline constexpr int IDC_EXPR_OPERATORS = 1209;
inline constexpr int IDC_EXPR_UNDO = 1390;
inline constexpr int IDC_EXPR_LESS = 1056;
inline constexpr int IDC_EXPR_MORE = 1155;

void RegisterExpressionStrings();

// What receives the insertions: the modelling-language text view, or an
// edit field of a statement dialog. The object must also be a QObject so
// that the dialog notices when it is gone.
class IExpressionTarget {
public:
    virtual ~IExpressionTarget() = default;
    // The text replaces the selection or goes in at the caret; the caret then
    // stands after it, moved back by moveBack characters.
    virtual void InsertExpressionText(const std::string& text, int moveBack) = 0;
    // Undoes the last edit when there is one.
    virtual void UndoExpressionInsert() = 0;
};

enum class ExpressionPane { Variables, Functions, Operators };

struct ExpressionInsertion {
    std::string text;
    int moveBack = 0;
    bool operator==(const ExpressionInsertion&) const = default;
};

class CExpressionContent {
public:
    CExpressionContent() = default;
    ~CExpressionContent();
    CExpressionContent(const CExpressionContent&) = delete;
    CExpressionContent& operator=(const CExpressionContent&) = delete;

    static void FillOperators(CTreeListModel& operators);
    // The heading, "( )" and the built-in functions.
    static void FillFixedFunctions(CTreeListModel& functions);

    // Holds the information with one reference (the old one released) and
    // rebuilds both lists for the caret offset. Without information the rows
    // stay as they are.
    void SetSystemInfo(CTreeListModel& variables, CTreeListModel& functions, CSystemInfo* info, int caret);
    // Lets go of the information and of its rows: no variables, the fixed
    // functions only.
    void Clear(CTreeListModel& variables, CTreeListModel& functions);
    CSystemInfo* GetSystemInfo() const { return m_info; }

    // The text a double click on the row inserts; none for headings, nodes,
    // and rows whose names need information that is no longer held.
    std::optional<ExpressionInsertion> InsertionFor(ExpressionPane pane, const CTreeListItem* row) const;

private:
    // True when the instance's variables node keeps rows.
    bool FillSymbols(const std::string& prefix, CTreeListModel& variables, CTreeListItem* variablesParent,
                     CTreeListModel& functions, CTreeListItem* functionsParent, const CSystemInfo& system,
                     int instance, int caret, bool greyed);
    void Release();

    CSystemInfo* m_info = nullptr;
};

// Profile values under "Layout\Dialogs\Expression".
struct ExpressionLayout {
    static constexpr int Absent = 2147483647;
    int mode = 2;
    int anchor1 = Absent;
    int anchor2 = Absent;
    bool hasRect = false;
    int left = 0, top = 0, right = 0, bottom = 0;

    static ExpressionLayout Read();
    void Write() const;
};

class CExpressionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExpressionDlg(QWidget* parent = nullptr);
    ~CExpressionDlg() override;

    // A QObject that implements IExpressionTarget (or the text view); none
    // clears it.
    void SetTargetWindow(QObject* target);
    // Hidden, the window builds no rows (a large text's are many times its
    // size): it holds the information and builds them when shown.
    void SetSystemInfo(CSystemInfo* info, int caret);
    // The text the lists came from has gone: its information and rows go too.
    void ClearSystemInfo();
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    CTreeListCtrl* List(ExpressionPane pane) const;
    QSplitter* Splitter() const { return m_splitter; }
    QPushButton* LessButton() const { return m_less; }
    QPushButton* MoreButton() const { return m_more; }
    const CExpressionContent& Content() const { return m_content; }

    // A double click on the row of the pane; false when nothing was sent.
    bool InsertRow(ExpressionPane pane, const CTreeListItem* row);
    // The Undo button; false when there is no target.
    bool UndoInsert();
    // Left x of the first two splitter handles in client coordinates.
    int Anchor(int index) const;
    void SaveLayout() const;

signals:
    // Escape, Close and the window's close: the owner toggles its shown flag
    // or, without an owner that does, the dialog hides.
    void closeRequested();
    void helpRequested(int dialogId);

public:
    // Escape and Close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs the action on the target; false when there is none (or it is gone).
    bool WithTarget(const std::function<void(IExpressionTarget&)>& action) const;
    void ApplyAnchors(int anchor1, int anchor2);

    CExpressionContent m_content;
    CTreeListCtrl* m_lists[3] = {nullptr, nullptr, nullptr};
    QWidget* m_panes[3] = {nullptr, nullptr, nullptr};
    QSplitter* m_splitter = nullptr;
    QPushButton* m_less = nullptr;
    QPushButton* m_more = nullptr;
    QPointer<QObject> m_target;
    int m_mode = 2;
    std::optional<std::pair<int, int>> m_pendingAnchors;
    struct InfoRelease {
        void operator()(CSystemInfo* info) const;
    };
    // What SetSystemInfo gave while the window was hidden.
    std::unique_ptr<CSystemInfo, InfoRelease> m_pendingInfo;
    int m_pendingCaret = 0;
};

}  // namespace vexdesk

#pragma once

// The list of errors: one row per message of the latest parse of the active
// text view ("Ln {}, Col {}" and the text), the current message selected, a
// double click moving the view's caret there. CErrorListContent keeps the
// rules without a window; CListOfErrorsDlg shows them.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexdesk/ui/TreeListModel.h"

class CSystemInfo;

namespace editkit {
class CCrystalEditView;
}

namespace vexdesk {

class CTreeListCtrl;

inline constexpr int IDS_LOCATION_FORMAT = 3178;  // "Ln {}, Col {}"
inline constexpr int IDS_ERRORS_LOCATION = 3189;
inline constexpr int IDS_ERRORS_TITLE = 3200;
inline constexpr int IDD_LIST_OF_ERRORS = 339;
inline constexpr int IDC_ERRORS_LIST = 1188;

void RegisterErrorListStrings();

// The character column (UTF-16 units, as the editor counts) of a byte
// column of a UTF-8 line; past the line's end the excess bytes count one each.
int ByteToCharColumn(std::string_view utf8Line, int byteColumn);

// "Ln {}, Col {}" filled with the line and the 1-based column.
std::string FormatErrorLocation(int line, int column1);
// Reads the two numbers back through the location format with each "{}"
// standing for an integer; false unless both are read.
bool ScanErrorLocation(const std::string& text, int& line, int& column1);

class CErrorListContent {
public:
    // Text of a 1-based line of the listed view; empty when unknown.
    using LineText = std::function<std::string(int line)>;

    // Fills the list with the system's messages (none: empty) and selects the
    // current one (notifying). A parse whose rows are unchanged keeps the rows
    // and only moves the selection. True when the rows were rebuilt.
    bool Update(CTreeListModel& list, const CSystemInfo* system, int current, const LineText& lineText);
    // Forces the next Update to rebuild.
    void Invalidate() { m_rows.clear(); m_valid = false; }

private:
    struct Row {
        std::string location;
        std::string text;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> m_rows;
    bool m_valid = false;
};

// The modeless "List of Errors" window.
class CListOfErrorsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CListOfErrorsDlg(QWidget* parent = nullptr);
    ~CListOfErrorsDlg() override;

    void UpdateList(const CSystemInfo* system, editkit::CCrystalEditView* view, int current);
    CTreeListCtrl* List() const { return m_list; }
    editkit::CCrystalEditView* View() const;
    // Moves the remembered view's caret to the row's location; false when
    // nothing happened (no view, closed view, unreadable location).
    bool GoToRow(const CTreeListItem* row);

signals:
    // Escape and the window's close: the owner inverts its shown flag.
    void closeRequested();

public:
    // Escape and Close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTreeListCtrl* m_list = nullptr;
    // Closing the view clears it: a later double click does nothing.
    QPointer<editkit::CCrystalEditView> m_view;
    CErrorListContent m_content;
};

}  // namespace vexdesk

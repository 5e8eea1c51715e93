/*
 * Turns the messages of a parse into list rows such as "Ln 12, Col 5" and takes a double-clicked
 * row back to a caret position. UpdateList remembers the view and lets CErrorListContent::Update
 * build the rows, with the view's buffer supplying the line text that converts byte columns to
 * character columns. GoToRow has no stored position to work from: it scans the numbers out of the
 * row's text through the same format that wrote them, so formatting and scanning must stay in
 * step.
 */
#include "vexdesk/text/ErrorList.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "language/ParseResults.h"
#include "platform/editkit/CrystalEditView.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "platform/editkit/Utf8Columns.h"
#include "utils/StringUtils.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

const utils::StringTableEntry kErrorListStrings[] = {
    {IDS_LOCATION_FORMAT, "Ln {}, Col {}"},
    {IDS_ERRORS_LOCATION, "Location"},
    {IDS_ERRORS_TITLE, "Title"},
};

const char* const kListKey = "Layout\\HeaderTabs\\ListOfErrorsDlg";

// Reads an integer at pos; false when no digit follows the optional sign.
bool ReadInt(const std::string& text, std::size_t& pos, int& value)
{
    // Works on a copy of the position, so a failed read leaves both pos and value as they were.
    std::size_t i = pos;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    long long number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && number < 1000000000)
        number = number * 10 + (text[i++] - '0');
    // A sign alone is not a number: "-" or "+x" fails here.
    if (i == digits)
        return false;
    value = static_cast<int>(negative ? -number : number);
    pos = i;
    return true;
}

// Registers the strings first, so formatting and scanning also work before a dialog has been
// built.
std::string LocationFormat()
{
    RegisterErrorListStrings();
    return utils::LoadStringResource(IDS_LOCATION_FORMAT);
}

// The line must go in before the column: 12 and then 5 give "Ln 12, Col 5".
std::string FillErrorLocation(std::string format, int line, int column1)
{
    utils::FormatPlaceholder(format, line);
    utils::FormatPlaceholder(format, column1);
    return format;
}

}  // namespace

void RegisterErrorListStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kErrorListStrings); });
}

int ByteToCharColumn(std::string_view line, int byteColumn)
{
    // The max keeps the second term at zero inside the line; for a line of 5 bytes and byteColumn
    // 8 it adds 3.
    return editkit::ColumnOfByteColumn(line, byteColumn) + std::max(0, byteColumn - static_cast<int>(line.size()));
}

std::string FormatErrorLocation(int line, int column1)
{
    return FillErrorLocation(LocationFormat(), line, column1);
}

// Walks format and text side by side. For "Ln 12, Col 5" the literal "Ln" matches, 12 is read at
// the first "{}", ", Col" matches and 5 is read at the second. The loop ends there, so text after
// the second number is not looked at.
bool ScanErrorLocation(const std::string& text, int& line, int& column1)
{
    const std::string format = LocationFormat();
    int numbers[2] = {0, 0};
    int read = 0;
    std::size_t t = 0;
    for (std::size_t f = 0; f < format.size() && read < 2;) {
        if (format.compare(f, 2, "{}") == 0) {
            if (!ReadInt(text, t, numbers[read]))
                return false;
            ++read;
            f += 2;
        } else if (std::isspace(static_cast<unsigned char>(format[f]))) {
            // Whitespace in the format matches a run of any length in the text, also none.
            while (t < text.size() && std::isspace(static_cast<unsigned char>(text[t])))
                ++t;
            ++f;
        } else if (t < text.size() && text[t] == format[f]) {
            ++t;
            ++f;
        } else {
            return false;
        }
    }
    if (read < 2)
        return false;
    // The outputs are written only after both reads, so a failed scan leaves the caller's values
    // alone.
    line = numbers[0];
    column1 = numbers[1];
    return true;
}

bool CErrorListContent::Update(CTreeListModel& list, const CSystemInfo* system, int current,
                               const LineText& lineText)
{
    std::vector<Row> rows;
    if (system) {
        rows.reserve(system->messages.size());
        const std::string format = LocationFormat();
        // Lines repeat in runs; each line's text is asked for once per run.
        int cachedLine = -1;
        std::string cachedText;
        for (const MessageRecord& message : system->messages) {
            const TextPosition& at = message.position;
            int column = at.column;
            // Column 0 is the same in bytes and characters, so no line text is fetched for it.
            if (lineText && at.line >= 1 && column > 0) {
                if (at.line != cachedLine) {
                    cachedLine = at.line;
                    cachedText = lineText(at.line);
                }
                column = ByteToCharColumn(cachedText, column);
            }
            // Columns count from 0 in the message and from 1 in the row: 4 is shown as "Col 5".
            rows.push_back({FillErrorLocation(format, at.line, column + 1), message.text});
        }
    }
    // Without m_valid, a first parse with no messages would equal the empty m_rows and the list
    // would keep whatever it held before.
    const bool rebuild = !m_valid || rows != m_rows;
    if (rebuild) {
        list.DeleteAllItems();
        for (const Row& row : rows)
            list.AppendItem(TreeListNewItem(row.location, row.text.c_str()));
        m_rows = std::move(rows);
        m_valid = true;
    }
    // A negative or too large current falls through to the branch that drops an existing
    // selection.
    CTreeListItem* selected = current >= 0 ? list.GetItemByIndex(current) : nullptr;
    if (selected && static_cast<std::size_t>(current) < m_rows.size()) {
        list.SelectItem(selected, 0, false, true);
        list.EnsureVisible(selected);
    } else if (list.GetSelectedItem()) {
        list.SelectItem(nullptr, 0, false, false);
    }
    return rebuild;
}

CListOfErrorsDlg::CListOfErrorsDlg(QWidget* parent) : QDialog(parent)
{
    RegisterErrorListStrings();
    setWindowTitle(QStringLiteral("List of Errors"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* placeholder = new QWidget(this);
    placeholder->setProperty("dialogControlId", IDC_ERRORS_LIST);
    layout->addWidget(placeholder);

    // The location column is as wide as the widest location is expected to be.
    std::string widest = utils::ReplaceAll(utils::LoadStringResource(IDS_LOCATION_FORMAT), "{}", "999");
    const int width = QFontMetrics(font()).horizontalAdvance(QString::fromStdString(widest));

    m_list = new CTreeListCtrl(this);
    m_list->CreateFromPlaceholder(placeholder, TLS_HEADER, kListKey);
    m_list->AddColumn(utils::LoadStringResource(IDS_ERRORS_LOCATION), width);
    m_list->AddColumnRelative(utils::LoadStringResource(IDS_ERRORS_TITLE), 1.0);
    connect(m_list, &CTreeListCtrl::doubleClicked, this,
            [this](int, CTreeListItem* row) { GoToRow(row); });
    // Multiplying before dividing keeps the fraction: an average width of 6 gives 1116 / 4 = 279.
    resize(fontMetrics().averageCharWidth() * 186 / 4, fontMetrics().height() * 95 / 8);
}

CListOfErrorsDlg::~CListOfErrorsDlg() = default;

editkit::CCrystalEditView* CListOfErrorsDlg::View() const { return m_view.data(); }

void CListOfErrorsDlg::UpdateList(const CSystemInfo* system, editkit::CCrystalEditView* view, int current)
{
    m_view = view;
    editkit::CCrystalTextBuffer* buffer = view ? view->GetTextBuffer() : nullptr;
    // Left empty without a buffer, which makes Update show the byte columns unconverted. The
    // lambda holds a bare buffer pointer, so it must not outlive this call.
    CErrorListContent::LineText lineText;
    if (buffer)
        lineText = [buffer](int line) {
            // Only the upper end is checked, because Update asks for lines from 1 on.
            return line - 1 < buffer->GetLineCount() ? buffer->GetLine(line - 1).toStdString() : std::string();
        };
    m_content.Update(m_list->Model(), system, current, lineText);
    m_list->viewport()->update();
}

bool CListOfErrorsDlg::GoToRow(const CTreeListItem* row)
{
    editkit::CCrystalEditView* view = m_view.data();
    int line = 0;
    int column = 0;
    if (!view || !row || !ScanErrorLocation(row->GetText(), line, column))
        return false;
    editkit::CCrystalTextBuffer* buffer = view->GetTextBuffer();
    editkit::TextPoint point;
    if (buffer && buffer->GetLineCount() > 0) {
        point.line = std::clamp(line - 1, 0, buffer->GetLineCount() - 1);
        point.column = std::clamp(column - 1, 0, buffer->GetLineLength(point.line));
    }
    view->SetCursorPos(point);
    if (QPlainTextEdit* editor = view->GetEditor()) {
        editor->ensureCursorVisible();
        editor->setFocus();
    }
    return true;
}

void CListOfErrorsDlg::reject()
{
    // QDialog::reject is not called, so the window stays up until the owner reacts to the signal.
    emit closeRequested();
}

void CListOfErrorsDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    emit closeRequested();
}

}  // namespace vexdesk

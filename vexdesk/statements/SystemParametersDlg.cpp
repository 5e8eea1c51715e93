/*
 * Shows a system's definitions in an editable table, adds new ones and produces the changed text
 * on OK. The table is filled once from a parse; after that each operation parses again, because
 * offsets are valid only for the text they were parsed from. AddParameter writes to the document
 * at once and inserts the matching row, whereas edited cells stay in the table until OnOK builds
 * m_text from them, which the caller fetches with BuildText. Both rely on rows and definitions
 * having the same order.
 */
#include "vexdesk/statements/SystemParametersDlg.h"

#include "language/ParseResults.h"
#include "utils/MessageSink.h"
#include "vexdesk/statements/FieldChecks.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/SubmodelPicker.h"
#include "vexdesk/text/StatementText.h"
#include "vexdesk/ui/TreeListCtrl.h"

namespace vexdesk {

namespace {

using platform::ControlKind;

const char* const kCountsDiffer =
    "The definitions of the text no longer match the table.\nClose the dialog with Cancel and open it again.";

// Holds the reference a parse handed over.
struct Held {
    // May be null. A copy of Held would release the same reference twice, so keep it to one scope;
    // code that swaps info must release the old one itself.
    CSystemInfo* info;
    ~Held()
    {
        if (info)
            info->Release();
    }
};

int ColumnOf(const std::string& text, int offset)
{
    // Counts back to the previous line feed: offset 5 in "ab\r\ncd" is column 1, and offset 0 is
    // column 0.
    int column = 0;
    for (int i = offset; i > 0 && text[static_cast<std::size_t>(i - 1)] != '\n'; --i)
        ++column;
    return column;
}

}  // namespace

CSystemParametersDlg::CSystemParametersDlg(IStatementDocument& document, Parse parse, QWidget* parent)
    : CSupportDlg({TemplateId,
                   "System Parameters",
                   {
                       {paramid::Table, ControlKind::Placeholder, "", 5, 5, 300, 160, true},
                       {platform::IDOK, ControlKind::DefaultButton, "OK", 5, 170, 60, 14, true},
                       {platform::IDCANCEL, ControlKind::Button, "Cancel", 70, 170, 60, 14, false},
                       {paramid::New, ControlKind::Button, "New", 135, 170, 60, 14, false},
                   }},
                  parent),
      m_document(document),
      m_parse(std::move(parse))
{
}

// The placeholder control is swapped for the real table first, then the table gets its size, its
// columns and its rows.
bool CSystemParametersDlg::OnInitDialog()
{
    CCSDialog::OnInitDialog();
    m_table = new CTreeListCtrl(this);
    m_table->CreateFromPlaceholder(GetDlgItem(paramid::Table), TLS_HEADER | TLS_EDITCOLUMN1 | TLS_EDITCOLUMN2,
                                   "Layout\\HeaderTabs\\SystemParametersDlg");
    ReplaceControl(paramid::Table, m_table);
    // Columns share the width the table has when they are added.
    m_table->setMinimumSize(480, 260);
    m_table->resize(m_table->minimumSize());
    m_table->AddColumnRelative(SubmodelDialogString(3190), 0.3);
    m_table->AddColumnRelative(SubmodelDialogString(3202), 0.3);
    m_table->AddColumnRelative(SubmodelDialogString(3184), 0);
    // The parse result is needed only while the rows are read and is released when this method
    // returns.
    const Held held{m_parse ? m_parse() : nullptr};
    if (held.info)
        for (const ParameterRow& row : ParameterRowsOf(*held.info))
            m_table->AppendItem(TreeListNewItem(row.name, row.value.c_str(), row.description.c_str()));
    // Just the document goes into this context. AddParameter works on a copy and adds the pointers
    // of its own parse there.
    StatementContext context;
    context.document = &m_document;
    SetContext(context);
    return true;
}

std::vector<ParameterRow> CSystemParametersDlg::Rows() const
{
    // Gives the rows in table order as they stand, edits included; before OnInitDialog has made
    // the table the list is empty.
    std::vector<ParameterRow> rows;
    if (!m_table)
        return rows;
    for (CTreeListItem* row = m_table->Model().FirstRow(); row; row = m_table->Model().NextRow(row))
        rows.push_back({row->GetColumnText(0), row->GetColumnText(1), row->GetColumnText(2)});
    return rows;
}

void CSystemParametersDlg::OnButton(int id)
{
    if (id == paramid::New)
        AddParameter();
    else
        CSupportDlg::OnButton(id);
}

// Checks, builds and only then closes: each early return leaves the dialog open and m_text as it
// was. The document itself is not changed here.
void CSystemParametersDlg::OnOK()
{
    const std::vector<ParameterRow> rows = Rows();
    const Held held{m_parse ? m_parse() : nullptr};
    if (!held.info)
        return;
    // A value that is no expression would leave a text that does not parse.
    for (std::size_t i = 0; i < rows.size() && i < held.info->definitions.size(); ++i) {
        const ParameterItem* definition = held.info->definitions[i];
        // Empty and unchanged values are not checked, since BuildParametersText keeps the written
        // text for them.
        if (!definition || rows[i].value.empty() || rows[i].value == definition->value.text)
            continue;
        SetValidationContext(held.info, true);
        if (!ParseExpressionText(rows[i].value, nullptr, true))
            return;
    }
    std::string text;
    if (!BuildParametersText(m_document.GetText(), *held.info, rows, text)) {
        utils::ShowMessage(kCountsDiffer);
        return;
    }
    m_text = std::move(text);
    EndDialog(platform::IDOK);
}

void CSystemParametersDlg::AddParameter()
{
    // This first place only tells the equation dialog where the statement will stand, and stops
    // early when the system has no body position. It is worked out again before the insertion.
    int place = -1;
    {
        const Held held{m_parse ? m_parse() : nullptr};
        if (!held.info)
            return;
        place = NewDefinitionPlace(*held.info, m_document.GetText());
    }
    Held held{m_parse ? m_parse() : nullptr};
    if (!held.info || place < 0)
        return;
    CInsertEquationDlg equation(this);
    equation.SetExplicitOnly(true);
    StatementContext context = Helper().Context();
    context.modelInfo = held.info;
    context.currentSystem = held.info;
    // The context points into held.info, so held is declared before the dialog and destroyed after
    // it.
    context.documentOffset = place;
    equation.SetContext(context);
    if (equation.DoModal() != platform::IDOK)
        return;
    // Declarations the equation dialog wrote moved the text: place it anew.
    held.info->Release();
    held.info = m_parse();
    if (!held.info)
        return;
    const std::string before = m_document.GetText();
    place = NewDefinitionPlace(*held.info, before);
    if (place < 0)
        return;
    // At the start of a line that already has text, the new statement needs its own break to push
    // that text down. On an empty line the existing break serves, and in the middle of a line no
    // break is added.
    std::string statement = equation.GetStatementText();
    const bool lineStart = place == 0 || before[static_cast<std::size_t>(place - 1)] == '\n';
    const bool emptyLine = static_cast<std::size_t>(place) >= before.size() || before[static_cast<std::size_t>(place)] == '\r' ||
                           before[static_cast<std::size_t>(place)] == '\n';
    if (lineStart && !emptyLine)
        statement += "\r\n";
    // Wrapping comes after the break is added, so that statement.size() below covers exactly what
    // was inserted.
    statement = WrapStatementText(statement, ColumnOf(before, place));
    // When the document refuses the change, neither the modified flag nor the table is touched.
    if (!m_document.ReplaceRange(place, place, statement))
        return;
    m_document.SetModified();

    // The row goes where the reparse lists the new definition, so rows and
    // definitions keep pairing by position.
    held.info->Release();
    held.info = m_parse();
    // Offsets from before the insertion are stale, so the search uses the new parse and the
    // inserted range. If no definition starts there, the text keeps the statement and the table
    // stays as it is.
    const int index = held.info ? IndexOfDefinitionIn(*held.info, place, place + static_cast<int>(statement.size())) : -1;
    if (index < 0)
        return;
    // Finds the row now at index, which the new one must precede: with rows a, b, c and index 2
    // the walk stops at c. With fewer rows, next ends up null and the row is appended.
    CTreeListItem* next = m_table->Model().FirstRow();
    for (int i = 0; next && i < index; ++i)
        next = m_table->Model().NextRow(next);
    const ParameterRow added = ParameterRowsOf(*held.info)[static_cast<std::size_t>(index)];
    auto row = TreeListNewItem(added.name, added.value.c_str(), added.description.c_str());
    if (next)
        m_table->InsertItemBefore(next, std::move(row));
    else
        m_table->AppendItem(std::move(row));
}

}  // namespace vexdesk

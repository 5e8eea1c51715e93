#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vexdesk/statements/SupportDlg.h"
#include "vexdesk/statements/SystemParameters.h"

// "System Parameters": every definition of the document's system as a row of
// name, value and description; values and descriptions are edited in place,
// "New" adds a definition through the equation dialog (written into the text
// at once), and OK builds the text with the changes written back.

namespace vexdesk {

class CTreeListCtrl;

namespace paramid {
inline constexpr int Table = 1188;
inline constexpr int New = 1206;
}  // namespace paramid

class CSystemParametersDlg : public CSupportDlg {
    Q_OBJECT
public:
    static constexpr int TemplateId = 378;
    // parse gives the document's parse result, reparsed, with one reference
    // for the caller.
    using Parse = std::function<CSystemInfo*()>;
    CSystemParametersDlg(IStatementDocument& document, Parse parse, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    // The document's new text, made by OK.
    std::string BuildText() const { return m_text; }

    void AddParameter();
    std::vector<ParameterRow> Rows() const;
    CTreeListCtrl* Table() const noexcept { return m_table; }

protected:
    void OnButton(int id) override;

private:
    IStatementDocument& m_document;
    Parse m_parse;
    CTreeListCtrl* m_table = nullptr;
    std::string m_text;
};

}  // namespace vexdesk

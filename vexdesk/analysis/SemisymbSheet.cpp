#include "vexdesk/analysis/SemisymbSheet.h"

#include <QPointer>

#include "language/SectionCommands.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/TransformPage.h"

namespace vexdesk {

namespace {

constexpr int GroupKind = 19;

bool RunSheet(QWidget* parent, const CProblemInfo& problem, int position, int type, AnalysisSheetData& data)
{
    // Closing the window under the sheet deletes it with its parent.
    const QPointer<CSemisymbSheet> sheet = new CSemisymbSheet(parent, &problem, position, type);
    // Pages loaded before the sheet shows: it opens at the size they need.
    sheet->OnInitDialog();
    const bool accepted = sheet->Run(data);
    delete sheet.data();
    return accepted;
}

}  // namespace

CSemisymbSheet::CSemisymbSheet(QWidget* parent, const CProblemInfo* problem, int position, int type)
    : CAnalysisSheet(analysisstr::SemisymbolicCaption, parent, problem, position),
      functionsPage(new CSemisymbFunctionsPage(this)),
      m_type(type)
{
    if (type == -1 || type == 0) {
        AddPage(functionsPage);
    } else {
        functionsPage->setParent(this);
        functionsPage->hide();
    }
}

void CSemisymbSheet::GetData(AnalysisSheetData& data) const
{
    if (m_type == -1 || m_type == 0)
        data.functions = functionsPage->Transforms().ToData();
}

void RegisterSemisymbolicSheets()
{
    RegisterAnalysisSheet(ckSectionPz, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                          AnalysisSheetData& data) { return RunSheet(parent, problem, position, 0, data); });
    RegisterAnalysisSheet(GroupKind, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                        AnalysisSheetData& data) { return RunSheet(parent, problem, position, -1, data); });
}

}  // namespace vexdesk

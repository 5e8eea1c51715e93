#include "vexdesk/analysis/SemisymbSheet.h"

#include <QPointer>

#include "language/SectionCommands.h"
#include "vexdesk/analysis/AnalysisStrings.h"
#include "vexdesk/analysis/SemisymbFreqPage.h"
#include "vexdesk/analysis/SemisymbTimePage.h"
#include "vexdesk/analysis/TransformPage.h"

namespace vexdesk {

namespace {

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

// A page's own transform, named as the time and frequency pages offer it.
OfferedTransform OfferTransform(const TransformEntry& entry, const CSystemInfo* system)
{
    auto name = [system](const SymbolRef& ref) { return system ? system->GetSymbolName(ref, true, "?") : "?"; };
    OfferedTransform offered;
    offered.name = entry.name;
    offered.id = entry.id;
    offered.response = entry.response;
    offered.responseName = name(entry.response);
    offered.initialState = entry.source.kind == skInputInit;
    offered.sourceName = offered.initialState ? "INIT" : name(entry.source);
    return offered;
}

// Adds the page when the sheet type shows it; otherwise the sheet keeps it
// without a tab, never initialised and never read.
void AddOrKeep(CSemisymbSheet& sheet, platform::CPropertyPage* page, bool shown)
{
    if (shown) {
        sheet.AddPage(page);
    } else {
        page->setParent(&sheet);
        page->hide();
    }
}

}  // namespace

CSemisymbSheet::CSemisymbSheet(QWidget* parent, const CProblemInfo* problem, int position, int type)
    : CAnalysisSheet(analysisstr::SemisymbolicCaption, parent, problem, position),
      functionsPage(new CSemisymbFunctionsPage(this)),
      timePage(new CSemisymbTimePage(this)),
      freqPage(new CSemisymbFreqPage(this)),
      m_type(type)
{
    AddOrKeep(*this, functionsPage, type == -1 || type == 0);
    AddOrKeep(*this, timePage, type == -1 || type == 1);
    AddOrKeep(*this, freqPage, type == -1 || type == 2);
    auto transforms = [this] {
        std::vector<OfferedTransform> offered;
        const CSystemInfo* system = GetProblemInfo() ? GetProblemInfo()->system : nullptr;
        for (const TransformEntry& entry : functionsPage->Transforms().Transforms())
            offered.push_back(OfferTransform(entry, system));
        return offered;
    };
    timePage->SetTransformSource(transforms);
    freqPage->SetTransformSource(transforms);
}

bool CSemisymbSheet::OnInitDialog()
{
    // The transforms first: the other pages of a new group list them as they
    // load, so OK without a visit writes what those pages hold.
    if (m_type == -1 && !IsInitialised())
        functionsPage->EnsureInitialised();
    return CAnalysisSheet::OnInitDialog();
}

void CSemisymbSheet::GetData(AnalysisSheetData& data) const
{
    if (m_type == -1 || m_type == 0)
        data.functions = functionsPage->Transforms().ToData();
    if (m_type == -1 || m_type == 1)
        data.responses = timePage->State().Data();
    if (m_type == -1 || m_type == 2)
        freqPage->State().FillData(data.characteristics);
}

void RegisterSemisymbolicSheets()
{
    RegisterAnalysisSheet(ckSectionPz, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                          AnalysisSheetData& data) { return RunSheet(parent, problem, position, 0, data); });
    RegisterAnalysisSheet(ckSectionTra, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                           AnalysisSheetData& data) { return RunSheet(parent, problem, position, 1, data); });
    RegisterAnalysisSheet(ckSectionFre, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                           AnalysisSheetData& data) { return RunSheet(parent, problem, position, 2, data); });
    RegisterAnalysisSheet(SemisymbolicGroupKind, [](QWidget* parent, const CProblemInfo& problem, int, int position,
                                        AnalysisSheetData& data) { return RunSheet(parent, problem, position, -1, data); });
}

}  // namespace vexdesk

#include "vexdesk/results/ResultView.h"

#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/text/SyntaxColouring.h"

#include <QPalette>

#include <string_view>

namespace vexdesk {

CResultView::CResultView(QWidget* parent) : editkit::CCrystalEditView(parent) {}

CResultDoc* CResultView::GetResultDoc() const { return dynamic_cast<CResultDoc*>(GetDocument()); }

editkit::CCrystalTextBuffer* CResultView::LocateTextBuffer()
{
    CResultDoc* document = GetResultDoc();
    return document ? &document->GetBuffer() : nullptr;
}

void CResultView::OnUpdate(platform::CViewBase* /*sender*/, long /*hint*/, void* /*hintObject*/)
{
    GetEditor()->viewport()->update();
}

QColor CResultView::GetColor(int index) const
{
    if (index == colour::Background)
        return QColor(232, 232, 232);
    const QPalette& colours = palette();
    const std::uint32_t rgb = ColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                            colours.color(QPalette::Text).rgb() & 0xFFFFFF);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::uint32_t CResultView::ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks)
{
    if (!blocks || !GetTextBuffer())
        return state;
    const QString text = GetTextBuffer()->GetLine(line);
    return ColourResultLine(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())),
        blocks, state);
}

bool CResultView::IsValidEntry(int index) const
{
    const CResultDoc* document = GetResultDoc();
    return document && index >= 0 && index < document->GetAnalysisCount();
}

void CResultView::ShowCurrentAnalysis(bool scroll)
{
    if (scroll && IsValidEntry(m_currentEntry))
        ScrollToLine(GetResultDoc()->GetAnalysisLine(m_currentEntry));
    GetEditor()->viewport()->update();
}

void CResultView::ResetView()
{
    SetCursorPos({0, 0});
    ScrollToLine(0);
    ScrollToChar(0);
    const CResultDoc* document = GetResultDoc();
    m_currentEntry = document && document->GetAnalysisCount() > 0 ? 0 : -1;
}

}  // namespace vexdesk

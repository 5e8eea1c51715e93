/*
 * Mirrors the plots of the attached document into a read-only text box. Both update handlers end
 * in Show, which reads the document afresh, builds one string and replaces the whole text, so no
 * earlier content has to be tracked.
 */
#include "vexdesk/plot/PlotStandInView.h"

#include "vexdesk/plot/PlotDocBase.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vexdesk {

CPlotStandInView::CPlotStandInView(int viewKind) : m_viewKind(viewKind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFont("Monospace", 10));
    layout->addWidget(m_text);
    setFocusProxy(m_text);
}

void CPlotStandInView::OnInitialUpdate()
{
    platform::CView::OnInitialUpdate();
    Show();
}

void CPlotStandInView::OnUpdate(platform::CViewBase* sender, long hint, void* hintObject)
{
    Show();
    platform::CView::OnUpdate(sender, hint, hintObject);
}

void CPlotStandInView::Show()
{
    // The cast gives null without a document and for a document of another kind; both then read
    // "No plots."
    const auto* document = dynamic_cast<const CPlotDocBase*>(GetDocument());
    QString text;
    // Old plots stay on view while new ones load.
    if (const CPlots* plots = document ? document->GetPlots() : nullptr) {
        for (const CPlot* plot : *plots) {
            text += QString::fromStdString(plot->title) + "\n";
            for (const auto& variable : plot->variables)
                text += QString("  %1: %2 values\n")
                            .arg(QString::fromStdString(variable->name))
                            .arg(variable->values.size());
            text += "\n";
        }
    } else {
        // Reached only while there are no plots to list, so a reload that still holds the old ones
        // never shows the loading text.
        text = document && document->IsLoading() ? "Loading plot..." : "No plots.";
    }
    m_text->setPlainText(text);
}

}  // namespace vexdesk

/*
 * Holds one view at a time in a borderless holder widget and swaps it on request, with the window
 * title following the shown document. Showing, closing and destroying all go through the same
 * swap, so a view that gives way is deactivated, taken off its document and deleted in one place.
 * The idle pass renews the title, since a document's modified state can change without a swap.
 */
#include "platform/SingleDocFrame.h"

#include "platform/DocTemplate.h"
#include "platform/View.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace platform {

CSingleDocFrame::CSingleDocFrame(QWidget* parent) : CFrame(parent), m_holder(new QWidget)
{
    auto* layout = new QVBoxLayout(m_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_holder);
}

CSingleDocFrame::~CSingleDocFrame()
{
    SetView(nullptr);
}

void CSingleDocFrame::SetView(CView* view)
{
    if (view == m_view)
        return;
    // The new view is stored before either view is notified, so ActiveDocument already answers for
    // the new one during those callbacks.
    CView* previous = m_view;
    m_view = view;
    if (view) {
        m_holder->layout()->addWidget(view);
        view->show();
        view->OnActivateView(true);
    }
    if (previous) {
        previous->OnActivateView(false);
        if (CDocument* document = previous->GetDocument())
            document->RemoveView(previous);
        previous->hide();
        delete previous;
    }
    if (view)
        view->setFocus();
    setWindowTitle(Caption());
}

CView* CSingleDocFrame::ActiveView() const
{
    return m_view.data();
}

CDocument* CSingleDocFrame::ActiveDocument() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

QString CSingleDocFrame::Caption() const
{
    const CDocument* document = ActiveDocument();
    // With no document the present title comes back, so setting it again changes nothing.
    if (!document)
        return windowTitle();
    // A modified "Plan" in a program titled "Desk" reads "Plan* - Desk".
    QString caption = QString::fromStdString(document->GetTitle());
    if (document->IsModified())
        caption += QLatin1Char('*');
    const CDocTemplate* docTemplate = document->GetDocTemplate();
    const std::string program = docTemplate ? docTemplate->GetDocString(DocString::WindowTitle) : std::string();
    if (!program.empty())
        caption += " - " + QString::fromStdString(program);
    return caption;
}

void CSingleDocFrame::OnIdleUpdate()
{
    const QString caption = Caption();
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void CSingleDocFrame::closeEvent(QCloseEvent* event)
{
    CDocument* document = ActiveDocument();
    if (document && !document->SaveModified()) {
        event->ignore();
        return;
    }
    SetView(nullptr);
    if (document && document->GetDocTemplate())
        document->GetDocTemplate()->CloseDocument(document);
    CFrame::closeEvent(event);
}

}  // namespace platform

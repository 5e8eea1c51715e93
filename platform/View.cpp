/*
 * Shows a document in a widget and, for views that ask for it, prints it. The handlers that
 * EnablePrinting registers come together in Print, which asks PageCount for the number of pages
 * and calls OnPrint for each. A derived view shapes the printout by overriding those two.
 */
#include "platform/View.h"

#include "platform/ChildFrame.h"
#include "platform/Dialog.h"
#include "platform/StandardCommands.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace platform {

CView::CView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CView::OnUpdate(CViewBase* /*sender*/, long /*hint*/, void* /*hintObject*/)
{
    update();
}

CMDIChildFrame* CView::GetParentFrame() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* frame = qobject_cast<CMDIChildFrame*>(widget))
            return frame;
    return nullptr;
}

int CView::PageCount(QPrinter& /*printer*/)
{
    return 1;
}

void CView::OnPrint(QPainter& painter, QPrinter& printer, int /*page*/)
{
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The smaller ratio keeps the whole widget on the page: 1000 by 500 pixels on a page of 4000
    // by 5000 give min(4, 10) = 4. A size of zero is divided by as 1.
    const qreal scale = std::min(page.width() / std::max(width(), 1), page.height() / std::max(height(), 1));
    painter.scale(scale, scale);
    render(&painter);
}

void CView::Print(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const int pages = PageCount(printer);
    for (int page = 0; page < pages; ++page) {
        // begin has opened the first page already, so only the later ones need newPage.
        if (page > 0)
            printer.newPage();
        // OnPrint may scale the painter; without the save and restore the next page would be
        // scaled on top of that.
        painter.save();
        OnPrint(painter, printer, page);
        painter.restore();
    }
    painter.end();
}

void CView::EnablePrinting()
{
    OnCommand(cmd::FilePrint, [this] { OnFilePrint(); });
    OnCommand(cmd::FilePrintDirect, [this] {
        QPrinter printer;
        Print(printer);
    });
    OnCommand(cmd::FilePrintPreview, [this] { OnFilePrintPreview(); });
}

void CView::OnFilePrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // F1 there explains the Print command.
    dialog.setProperty(platform::kHelpCommandProperty, platform::cmd::FilePrint);
    if (dialog.exec() == QDialog::Accepted)
        Print(printer);
}

void CView::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { Print(*printer); });
    preview.exec();
}

}  // namespace platform

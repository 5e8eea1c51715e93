#pragma once

#include "platform/Document.h"

#include <QWidget>

class QPainter;
class QPrinter;

namespace platform {

class CMDIChildFrame;

// A widget that shows a document. Printing is opt-in: a view that calls
// EnablePrinting handles File Print and Print Preview and draws its pages
// in OnPrint.
class CView : public QWidget, public CViewBase {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);

    // Repaints; a derived view re-reads what it shows.
    void OnUpdate(CViewBase* sender, long hint, void* hintObject) override;

    // The frame that holds the view, or null.
    CMDIChildFrame* GetParentFrame() const;

    virtual int PageCount(QPrinter& printer);
    // Draws one page (counted from 0); the default renders the widget.
    virtual void OnPrint(QPainter& painter, QPrinter& printer, int page);
    // Prints every page onto the printer.
    void Print(QPrinter& printer);

protected:
    void EnablePrinting();
    void OnFilePrint();
    void OnFilePrintPreview();
};

}  // namespace platform

#pragma once

#include "platform/Frame.h"

#include <QPointer>

namespace platform {

// The main window of a program that edits one document at a time: the
// document's one view fills the window below the bars.
class CSingleDocFrame : public CFrame {
    Q_OBJECT
public:
    explicit CSingleDocFrame(QWidget* parent = nullptr);
    ~CSingleDocFrame() override;

    // The view takes the place of the one before, which leaves its document
    // and goes; null leaves the window empty.
    void SetView(CView* view);
    CView* ActiveView() const override;
    CDocument* ActiveDocument() const override;

    // The caption: the document's title, "*" while it is modified, and the
    // program's title from the document's template.
    QString Caption() const;
    void OnIdleUpdate() override;

protected:
    // Asks to save the modified document first; a refusal keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_holder;
    QPointer<CView> m_view;
};

}  // namespace platform

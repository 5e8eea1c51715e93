#pragma once

#include "platform/View.h"

class QPlainTextEdit;

namespace vexdesk {

// Shows what a plot document holds as text, one plot a paragraph: its
// title, its variables and their number of values. Stands in for the plot
// window until that draws.
class CPlotStandInView : public platform::CView {
    Q_OBJECT
public:
    explicit CPlotStandInView(int viewKind);

    int ViewKind() const override { return m_viewKind; }
    void OnInitialUpdate() override;
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;

private:
    void Show();

    int m_viewKind;
    QPlainTextEdit* m_text;
};

}  // namespace vexdesk

#pragma once

#include <functional>
#include <vector>

#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/FreqCharPage.h"

namespace vexdesk {

class CTreeListCtrl;

// "Frequency Characteristics": shows CSemisymbFreqState and hands it the
// user's clicks; the state holds every rule.
class CSemisymbFreqPage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CSemisymbFreqPage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnChildActivate();

    void SetTransformSource(std::function<std::vector<OfferedTransform>()> source);
    CSemisymbFreqState& State() noexcept { return m_state; }
    const CSemisymbFreqState& State() const noexcept { return m_state; }

private:
    void Act(const std::function<void()>& handler);
    void ShowState();

    CSemisymbFreqState m_state;
    CTreeListCtrl* m_list = nullptr;
};

}  // namespace vexdesk

#pragma once

#include <functional>
#include <vector>

#include "vexdesk/analysis/AnalysisSheet.h"
#include "vexdesk/analysis/TimeResponsePage.h"

namespace vexdesk {

class CTreeListCtrl;

// "Time-Domain Responses": shows CSemisymbTimeState and hands it the user's
// clicks and choices; the state holds every rule.
class CSemisymbTimePage : public CAnalysisPage {
    Q_OBJECT
public:
    explicit CSemisymbTimePage(CAnalysisSheet* sheet = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    // The page turned current: the transforms may have changed.
    void OnChildActivate();

    // Where the transforms of the response-transforms page come from.
    void SetTransformSource(std::function<std::vector<OfferedTransform>()> source);
    CSemisymbTimeState& State() noexcept { return m_state; }
    const CSemisymbTimeState& State() const noexcept { return m_state; }

protected:
    void OnButton(int id) override;

private:
    // A user's action: the buttons read, the handler run, the state shown.
    void Act(const std::function<void()>& handler);
    void ShowState();

    CSemisymbTimeState m_state;
    CTreeListCtrl* m_list = nullptr;
};

}  // namespace vexdesk

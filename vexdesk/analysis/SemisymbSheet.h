#pragma once

#include "vexdesk/analysis/AnalysisSheet.h"

namespace vexdesk {

class CSemisymbFunctionsPage;
class CSemisymbTimePage;
class CSemisymbFreqPage;

// "Semisymbolic Analysis" of a sheet type: -1 the group of all pages, 0
// response transforms, 1 time-domain responses, 2 frequency characteristics.
// The time and frequency pages of a new group offer the transforms of the
// response-transforms page, which therefore loads first.
class CSemisymbSheet : public CAnalysisSheet {
    Q_OBJECT
public:
    CSemisymbSheet(QWidget* parent = nullptr, const CProblemInfo* problem = nullptr, int position = 0, int type = -1);

    bool OnInitDialog() override;
    void GetData(AnalysisSheetData& data) const override;
    int GetType() const noexcept { return m_type; }

    CSemisymbFunctionsPage* functionsPage;
    CSemisymbTimePage* timePage;
    CSemisymbFreqPage* freqPage;

private:
    int m_type;
};

// Makes the semisymbolic sheet the one of the operator functions (kind 2),
// the time-domain responses (3), the frequency characteristics (4) and the
// group (19).
void RegisterSemisymbolicSheets();

}  // namespace vexdesk

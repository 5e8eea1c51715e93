#pragma once

#include "vexdesk/analysis/AnalysisSheet.h"

namespace vexdesk {

class CSemisymbFunctionsPage;

// "Semisymbolic Analysis" of a sheet type: -1 the group of all pages, 0
// response transforms, 1 time-domain responses, 2 frequency characteristics.
// The response-transforms page is the one built so far.
class CSemisymbSheet : public CAnalysisSheet {
    Q_OBJECT
public:
    CSemisymbSheet(QWidget* parent = nullptr, const CProblemInfo* problem = nullptr, int position = 0, int type = -1);

    void GetData(AnalysisSheetData& data) const override;
    int GetType() const noexcept { return m_type; }

    CSemisymbFunctionsPage* functionsPage;

private:
    int m_type;
};

// Makes the semisymbolic sheet the one of the operator functions (kind 2)
// and of the group (19).
void RegisterSemisymbolicSheets();

}  // namespace vexdesk

#pragma once

#include "vexdesk/edif/core/EdifAnalyser.h"

namespace vexdesk::edif {

// The reader of the flat EDIF 1 1 0 netlists of the DOS netlister: every
// instance and net of every cell goes into one design, "main"; the cells
// only declare the pins of the parts. The text is always written as a
// problem.
class CEdif110Analyser : public CEdifAnalyser {
public:
    CEdif110Analyser(IInputDevice& device, IEdifImportContext& context);

    void Run() override;

    EdifDesign& Design() { return m_main; }

private:
    void ReadStatus();
    void ReadLibrary();
    void ReadLibraryComment();
    void ReadCell();
    void ReadView(EdifDesign& cell);
    void ReadInterface(EdifDesign& cell);
    void ReadContents();
    void ReadInstance();
    void ReadJoined();

    EdifDesign m_main{"main"};
};

}  // namespace vexdesk::edif

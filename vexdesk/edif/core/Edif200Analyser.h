#pragma once

#include "vexdesk/edif/core/EdifAnalyser.h"

namespace vexdesk::edif {

// The reader of hierarchical EDIF 2 0 0 netlists: each cell of the design
// library is a design of its own; the last becomes the document's system,
// the others local submodels ("DEFMAC " blocks) of it. Cells of external
// libraries only declare the pins of the parts.
class CEdif200Analyser : public CEdifAnalyser {
public:
    CEdif200Analyser(IInputDevice& device, IEdifImportContext& context);

    void Run() override;

    // An identifier, or the identifier of a RENAME form; else message 3281
    // and an empty name.
    std::string ReadName();
    // A VIEWREF form: the name of the cell it refers to.
    std::string ReadViewRef();
    // A PROPERTY form: the STRING text of a VALUE or PARTVALUE property,
    // empty for any other.
    std::string ReadProperty();

    CEdifCellList& DesignCells() { return m_designCells; }

private:
    // The items up to ")": the name that a sub-form of the keyword begins
    // with (of the last such sub-form), every other form skipped.
    std::string ReadNamedSubForm(int keyword);
    void ReadStatus();
    void ReadLibrary(bool external);
    void ReadCell(CEdifCellList& list);
    void ReadView(EdifDesign& cell);
    void ReadInterface(EdifDesign& cell);
    void ReadContents(EdifDesign& cell);
    void ReadInstance(EdifDesign& cell);
    void ReadNet(EdifDesign& cell);
    void ReadPortRef(EdifDesign& cell, const std::string& node);
    void WriteDesign();

    CEdifCellList m_designCells;
    bool m_reportedNoLibrary = false;
    bool m_reportedNoValues = false;
    bool m_titleRead = false;
};

}  // namespace vexdesk::edif

#pragma once

#include <string>
#include <vector>

class CSystemInfo;
struct CatalogComponent;
struct InstanceRecord;

// The submodel-use statement as a pure function of the insert-submodel
// dialog's fields:
//   name > @submodel node1,node2 / &catalog.component,P1=1,P2=2;
// each part present only when it has content.

namespace vexdesk {

struct SubmodelFormal {
    std::string name;
    // The default value as written in the submodel's header, or the value
    // of the chosen catalogue component.
    std::string defaultText;
};

struct SubmodelUseFields {
    std::string instanceName;
    // The selected submodel; empty when none is selected.
    std::string submodel;
    // The node of each pole row, in display order (empty texts included).
    std::vector<std::string> nodes;
    std::string catalog;
    // The value of each parameter row, in display order.
    std::vector<std::string> values;
    // The formal parameters of the submodel; none when it was not found.
    std::vector<SubmodelFormal> formals;
};

std::string ComposeSubmodelUse(const SubmodelUseFields& fields);

// A value is written only when it is not empty and differs exactly from the
// default ("10" and "10.0" differ).
bool IsChangedParameterValue(const std::string& value, const std::string& defaultText);

// The formal parameters of a parsed submodel, in declaration order.
std::vector<SubmodelFormal> FormalsOf(const CSystemInfo& submodel);

// A catalogue value as the Parameters page shows it: 15 significant digits,
// which hide the rounding of the catalogue's own arithmetic (22n is 2.2e-08).
std::string CatalogValueText(double value);

// Formals whose default a catalogue component gives: the component's value
// of the same name (ignoring case) replaces the default text, as it replaces
// the default when the statement is compiled. Values the catalogue could not
// compute are left out.
void ApplyCatalogValues(std::vector<SubmodelFormal>& formals, const CatalogComponent& component);

// What an edited statement gives the dialog: the node name of each written
// connection ("?" for one the system cannot name), the value text of each
// assignment by formal-parameter index, the catalogue reference.
struct SubmodelUseEditData {
    std::string instanceName;
    std::string submodel;
    std::vector<std::string> connections;
    std::vector<std::pair<int, std::string>> values;
    std::string catalog;
};
SubmodelUseEditData EditDataOf(const CSystemInfo& system, const InstanceRecord& instance);

// The node text of pole i in edit mode: the connection at that position,
// empty past the end of the written connections.
std::string EditedNode(const SubmodelUseEditData& data, std::size_t pole);
// The value of formal i: the edited statement's assignment of index i, else
// the default.
std::string EditedValue(const SubmodelUseEditData& data, int formal, const std::string& defaultText);

}  // namespace vexdesk

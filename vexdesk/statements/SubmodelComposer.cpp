/*
 * Converts between the fields of a submodel use and its statement text. FormalsOf supplies names
 * and defaults, ApplyCatalogValues may then replace the defaults, and ComposeSubmodelUse writes
 * just the values that differ from them, so the catalogue step has to come before composing. For
 * an existing statement, EditDataOf collects its parts and EditedNode and EditedValue read them
 * out by position.
 */
#include "vexdesk/statements/SubmodelComposer.h"

#include <cstdio>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "utils/StringUtils.h"

namespace vexdesk {

bool IsChangedParameterValue(const std::string& value, const std::string& defaultText)
{
    return !value.empty() && value != defaultText;
}

std::string ComposeSubmodelUse(const SubmodelUseFields& fields)
{
    std::string statement;
    if (!fields.instanceName.empty())
        statement = fields.instanceName + " > ";
    statement += "@" + fields.submodel;

    std::string connections;
    // An empty node still adds its comma, so later nodes keep their pole: "a", "", "c" becomes
    // "a,,c".
    for (const std::string& node : fields.nodes)
        connections += node + ",";
    if (!connections.empty()) {
        connections.pop_back();
        statement += " " + connections;
    }

    std::string parameters;
    if (!fields.catalog.empty())
        parameters = "&" + fields.catalog + ",";
    // Values and formals are paired by index up to the shorter list. With formals Gain=10 and
    // Rin=1k and values 10 and 2k, just "Rin=2k" is written.
    for (std::size_t i = 0; i < fields.values.size() && i < fields.formals.size(); ++i)
        if (IsChangedParameterValue(fields.values[i], fields.formals[i].defaultText))
            parameters += fields.formals[i].name + "=" + fields.values[i] + ",";
    if (!parameters.empty()) {
        parameters.pop_back();
        statement += " / " + parameters;
    }
    return statement + ";";
}

std::vector<SubmodelFormal> FormalsOf(const CSystemInfo& submodel)
{
    std::vector<SubmodelFormal> formals;
    formals.reserve(submodel.formalParameters.size());
    // A null formal still gets an entry, because values are matched to formals by index.
    for (const ParameterItem* formal : submodel.formalParameters)
        formals.push_back({formal ? formal->name : std::string(), formal ? formal->value.text : std::string()});
    return formals;
}

std::string CatalogValueText(double value)
{
    // The longest result has 22 characters (sign, 15 digits, point, three-digit exponent with its
    // sign), so 32 is enough.
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

void ApplyCatalogValues(std::vector<SubmodelFormal>& formals, const CatalogComponent& component)
{
    for (SubmodelFormal& formal : formals)
        for (const CatalogParameter* parameter : component.parameters)
            if (parameter && utils::EqualsNoCase(parameter->name, formal.name)) {
                if (parameter->value != UnsetValue)
                    formal.defaultText = CatalogValueText(parameter->value);
                // The first parameter of that name ends the search even when its value is unset.
                break;
            }
}

SubmodelUseEditData EditDataOf(const CSystemInfo& system, const InstanceRecord& instance)
{
    SubmodelUseEditData data;
    data.instanceName = instance.name;
    data.submodel = instance.submodelName;
    for (const PositionedRef& connection : instance.connections)
        data.connections.push_back(system.GetSymbolName(connection.ref, false, "?"));
    for (const IndexedValue* value : instance.parameterValues)
        if (value && value->index >= 0)
            data.values.emplace_back(value->index, value->value.text);
    data.catalog = instance.component;
    return data;
}

std::string EditedNode(const SubmodelUseEditData& data, std::size_t pole)
{
    return pole < data.connections.size() ? data.connections[pole] : std::string();
}

std::string EditedValue(const SubmodelUseEditData& data, int formal, const std::string& defaultText)
{
    // The first assignment of an index wins. An unassigned formal shows its default, which
    // IsChangedParameterValue then keeps out of the new statement.
    for (const auto& [index, text] : data.values)
        if (index == formal)
            return text;
    return defaultText;
}

}  // namespace vexdesk

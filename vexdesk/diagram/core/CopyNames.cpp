/*
 * Gives new names to copies whose name is already taken in the diagram. Names are first counted
 * without regard to case, then each clashing copy gets a placeholder name, and one final call
 * numbers all placeholders together. The copies must already be in the diagram, since only its own
 * parts and labels are walked.
 */
#include "vexdesk/diagram/core/CopyNames.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagram/Diagram.h"
#include "utils/StringUtils.h"

namespace vexdesk {

bool NameClashingCopies(diagram::CDDiagram& diagram, const diagram::Selection& copies)
{
    // The objects whose names the connectivity compares, with the base of a
    // placeholder for each when its own name has none.
    std::vector<std::pair<diagram::CDSelectable*, std::string>> named;
    for (diagram::CDPart& part : diagram.GetParts())
        if (!part.IsReference())
            named.emplace_back(&part, part.GetSymbol().GetShortcut());
    for (diagram::CDNodeLabel& label : diagram.GetLabels())
        named.emplace_back(&label, std::string());
    std::unordered_map<std::string, int> bearers;
    for (const auto& [object, shortcut] : named)
        ++bearers[utils::ToUpper(object->GetName())];
    bool renamed = false;
    for (const auto& [object, shortcut] : named) {
        const std::string name = object->GetName();
        if (!copies.count(object) || name.empty() || utils::EndsWith(name, diagram::NamePlaceholder))
            continue;
        int& count = bearers[utils::ToUpper(name)];
        if (count < 2)
            continue;
        // A renamed copy no longer bears the name. With an original R7 and two copies the count
        // goes 3, 2, 1 and both copies are renamed; with two copies alone, the one visited last
        // sees 1 and keeps R7.
        --count;
        std::string base = name;
        while (!base.empty() && base.back() >= '0' && base.back() <= '9')
            base.pop_back();
        object->SetName((base.empty() ? shortcut : base) + diagram::NamePlaceholder);
        renamed = true;
    }
    if (renamed)
        diagram.NumberPlaceholderNames();
    return renamed;
}

}  // namespace vexdesk

/*
 * Works out what the text view commands need without touching a widget: the next message index,
 * the context menu's rows and the submodel at a text offset. The menu starts as a complete list
 * whose submodel rows can then be filled with a name or taken out, both picked by the same id
 * test.
 */
#include "vexdesk/text/TextViewCommands.h"

#include "language/ParseResults.h"
#include "utils/StringUtils.h"

namespace vexdesk {

// With five messages and none current (-1), a step of +1 gives 0 and -1 gives 4; from 4, +1 wraps
// to 0.
int StepMessageIndex(int current, int step, int count)
{
    if (count <= 0)
        return -1;
    // With no current message, stepping back starts from the last one.
    if (current < 0 && step < 0)
        current = 0;
    // A stale index from a longer list still lands inside this one.
    return ((current + step + count) % count + count) % count;
}

MenuRows TextContextMenu(bool problem)
{
    return {
        {textcmd::EditStatement, "Edit Statement"},
        {},
        {textcmd::SubmodelPdf, "View description of submodel '{}' in PDF"},
        {textcmd::SubmodelHtml, "View description of submodel '{}' in HTML"},
        {textcmd::ViewSubmodelText, "View text of submodel '{}'"},
        {textcmd::EditSubmodelDiagram,
         problem ? "Edit Diagram of submodel '{}'" : "Edit diagram of submodel '{}'"},
        {textcmd::EditSubmodelText, "Edit text of submodel '{}'"},
        {},
        {textcmd::ConvertToComments, "&Convert selected statements to comment :"},
        {textcmd::ConvertToComments3, "&Convert selected statements to comment :::"},
        {textcmd::ConvertToStatements, "Convert selected comments to &statements"},
    };
}

bool IsSubmodelCommand(int id)
{
    return id == textcmd::SubmodelPdf || id == textcmd::SubmodelHtml || id == textcmd::ViewSubmodelText ||
           id == textcmd::EditSubmodelDiagram || id == textcmd::EditSubmodelText;
}

void FillSubmodelRows(MenuRows& rows, const std::string& name)
{
    for (MenuRow& row : rows) {
        if (!IsSubmodelCommand(row.id))
            continue;
        utils::FormatPlaceholder(row.text, name);
    }
}

void RemoveSubmodelRows(MenuRows& rows)
{
    MenuRows kept;
    for (MenuRow& row : rows) {
        if (IsSubmodelCommand(row.id))
            continue;
        // The full menu has a separator on each side of the submodel rows. Once those are gone the
        // second would follow the first, so it is dropped and eleven rows become five.
        if (row.id == 0 && !kept.empty() && kept.back().id == 0)
            continue;
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}

// The target is written only after every lookup has succeeded, so a false result leaves it as it
// was.
bool FindSubmodelAt(CSystemInfo& info, int offset, SubmodelTarget& target)
{
    const ItemAt item = info.FindItemAt(offset);
    if (item.ref.kind != skInstance || !item.system)
        return false;
    const InstanceRecord* instance = item.system->GetSubmodelInstance(item.ref);
    if (!instance)
        return false;
    CSystemInfo* resolved = item.system->ResolveSubmodel(instance->submodelName);
    if (!resolved)
        return false;
    // The name the resolved submodel gives itself wins over the one written in the instance.
    target.name = resolved->systemName.empty() ? instance->submodelName : resolved->systemName;
    target.path = resolved->GetPath();
    target.textStart = resolved->namePosition.IsValid() ? resolved->namePosition.from : 0;
    // Reset first, since the caller may reuse the target: a submodel without an owner, or without
    // a declaration at its index, must not keep an old position.
    target.declaration = TextPosition();
    if (CSystemInfo* owner = resolved->parent) {
        const int index = owner->IndexOfLocalSubmodel(resolved);
        if (index >= 0 && static_cast<std::size_t>(index) < owner->localSubmodelDeclarations.size() &&
            owner->localSubmodelDeclarations[static_cast<std::size_t>(index)])
            target.declaration = owner->localSubmodelDeclarations[static_cast<std::size_t>(index)]->position;
    }
    return true;
}

bool HasProblemExtension(const std::string& path)
{
    // The folder is cut off first, so only the last name's extension counts.
    return utils::EqualsNoCase(utils::GetExtension(utils::GetBaseName(path, true)), utils::FileExtensions::Problem);
}

}  // namespace vexdesk

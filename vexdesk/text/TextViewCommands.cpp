#include "vexdesk/text/TextViewCommands.h"

#include "language/ParseResults.h"
#include "utils/StringUtils.h"

namespace vexdesk {

std::string ToComments(std::string_view text, std::string_view mark)
{
    std::string out(mark);
    out.reserve(text.size() + mark.size() * 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\n' && i + 1 < text.size())
            out += mark;
    }
    return out;
}

std::string ToStatements(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == ':')
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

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
        if (row.id == 0 && !kept.empty() && kept.back().id == 0)
            continue;
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}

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
    target.name = resolved->systemName.empty() ? instance->submodelName : resolved->systemName;
    target.path = resolved->GetPath();
    target.textStart = resolved->namePosition.IsValid() ? resolved->namePosition.from : 0;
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
    return utils::EqualsNoCase(utils::GetExtension(utils::GetBaseName(path, true)), utils::FileExtensions::Problem);
}

}  // namespace vexdesk

// Kept apart: it needs the naming code of the parse results.
#include "language/SectionCommands.h"

std::string& CAcOptimValue::GetName(std::string& out, const CSystemInfo* system) const
{
    out = system ? system->GetSymbolName(goalVariable, true, "?") : std::string("?");
    if (out.empty())
        out = "?";
    return out;
}

// Lookups that may load a submodel through the host service.
#include "language/ParseResults.h"
#include "language/ParserSupport.h"

#include <string>
#include <vector>

// Turns names and symbol references into records of this system or of a submodel below it, loading
// submodels on demand. The four reference lookups first check the symbol kind, then let
// ResolveSubsystem walk down to the owning system, and finally index that system's own list. A
// wrong kind, an unknown instance or a submodel that cannot be loaded gives null.
CSystemInfo* CSystemInfo::ResolveSubmodel(const std::string& submodelName)
{
    if (CSystemInfo* found = FindSubmodel(submodelName))
        return found;
    CSystemInfo* loaded = FindSubmodelInfo(submodelName, GetFolder(), 1);
    // Only a successful load is kept, so a name that failed is tried again on the next call.
    if (loaded)
        externalSubmodels.push_back(loaded);
    return loaded;
}

CSystemInfo* CSystemInfo::ResolveSubsystem(int instance)
{
    std::vector<const std::string*> path;
    if (!GetInstancePath(instance, path))
        return nullptr;
    CSystemInfo* system = this;
    // The path is read from its end, and each name is resolved in the system reached so far, not
    // in the starting one. A failed step ends the walk with null; an empty path gives this system.
    for (auto name = path.rbegin(); name != path.rend() && system; ++name)
        system = system->ResolveSubmodel(**name);
    return system;
}

ElementRecord* CSystemInfo::ResolveElement(const SymbolRef& ref)
{
    // The range test relies on the enum order from skElement to skElementThroughIm.
    const bool elementKind = (ref.kind >= skElement && ref.kind <= skElementThroughIm) ||
                             ref.kind == skSourceE || ref.kind == skSourceJ;
    if (!elementKind)
        return nullptr;
    CSystemInfo* system = ResolveSubsystem(ref.instance);
    return system ? At(system->elements, ref.index) : nullptr;
}

BlockRecord* CSystemInfo::ResolveBlock(const SymbolRef& ref)
{
    if (ref.kind != skBlock && ref.kind != skBtState)
        return nullptr;
    CSystemInfo* system = ResolveSubsystem(ref.instance);
    return system ? At(system->blocks, ref.index) : nullptr;
}

InstanceRecord* CSystemInfo::ResolveSubmodelInstance(const SymbolRef& ref)
{
    if (ref.kind != skInstance)
        return nullptr;
    CSystemInfo* system = ResolveSubsystem(ref.instance);
    return system ? At(system->instances, ref.index) : nullptr;
}

FunctionRecord* CSystemInfo::ResolveFunction(const SymbolRef& ref)
{
    if (ref.kind < skUserFunction || ref.kind > skUserFunction3)
        return nullptr;
    CSystemInfo* system = ResolveSubsystem(ref.instance);
    return system ? At(system->functions, ref.index) : nullptr;
}

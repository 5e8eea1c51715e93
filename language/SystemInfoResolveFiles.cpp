// Lookups that may load a function specification or a catalogue through the
// host services.
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"

// Finds function specifications and catalogues by name, first among those this system holds, then
// by loading them relative to its folder and keeping what was loaded.
CFunctionInfo* CSystemInfo::ResolveFunctionInfo(const std::string& functionName, int flag)
{
    // The flag matters only for a load: a held entry is returned whatever flag is passed.
    if (CFunctionInfo* found = FindHeldFunctionInfo(functionName))
        return found;
    CFunctionInfo* loaded = LoadFunctionInfo(functionName, GetFolder(), flag);
    if (loaded)
        functionInfos.push_back(loaded);
    return loaded;
}

CCatalog* CSystemInfo::ResolveCatalog(const std::string& catalogName, int flag)
{
    if (CCatalog* found = FindHeldCatalog(catalogName))
        return found;
    CCatalog* loaded = FindCatalog(catalogName, GetFolder(), flag);
    if (loaded)
        catalogs.push_back(loaded);
    return loaded;
}

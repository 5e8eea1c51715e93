#pragma once

#include <string>
#include <vector>

#include "language/ParserHost.h"

class CSystemInfo;
class CFunctionInfo;
class CCatalog;

// The front end's host services of the Java client library: submodels and
// catalogues are read from the folder of the referring file, then from the
// model folders vexdesk keeps in its settings. Nothing is cached and nothing
// is written: every lookup reads the settings and the files afresh, so the
// services may run on several threads at once.
namespace kbtlink {

// The installation folder vexdesk records at its start; empty when none.
std::string ReadInstallFolder();
// The model folders in search order, read in one pass over the store: 0 is
// the installation's "submodels" folder (empty without an installation
// folder), i >= 1 the value "Model<i>", up to "ModelCount" (1 when no number
// is stored; 0 or a negative number stored means none).
std::vector<std::string> ReadModelFolders();

// The submodel parsed from "<name>.mod" (names ignoring case) found in the
// folder or below it; folder links are not followed. Null when there is no
// such file or it is empty or unreadable. One reference for the caller.
CSystemInfo* LoadSubmodelFrom(const std::string& name, const std::string& folder);
// The folder of the referring file (empty: a file named without a folder,
// so the current one), then the model folders in order.
// The flag is accepted for the front end's sake and has no effect.
CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& firstFolder, int flag);
// "<name>.ftn" in the given folder only (empty: the current one).
CFunctionInfo* LoadFunctionInfo(const std::string& name, const std::string& folder);
// The catalogue parsed from "<name>.cat" found as a submodel is; one
// reference for the caller.
CCatalog* LoadCatalogFrom(const std::string& name, const std::string& folder);
CCatalog* FindCatalog(const std::string& name, const std::string& firstFolder, int flag);

// Stateless: installed once for the whole process.
class CKbtHost : public IParserHost {
public:
    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override;
    CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag) override;
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag) override;
};

// Installs the host once; later calls do nothing.
void InstallHost();

}  // namespace kbtlink

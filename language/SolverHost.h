#pragma once

#include <memory>
#include <string>
#include <vector>

#include "language/InputDevice.h"
#include "language/ParserHost.h"

namespace qor_solver {

// The model folders of a models option: its ";"-separated entries (double
// quotes protect a ";"), an empty entry standing for the current folder and
// "\" read as "/". An empty option gives no folder.
std::vector<std::string> SplitModelFolders(const std::string& models);

// The solver's host services: referenced submodels, catalogues and function
// files are read from the referring file's folder, then from each model
// folder in order, and parsed anew on every request (nothing is cached).
class CSolverHost : public IParserHost {
public:
    explicit CSolverHost(std::vector<std::string> modelFolders);

    // A device over the text of the file name.extension (the name lower-cased),
    // named by the file's path; null when no folder yields a readable file.
    std::unique_ptr<CMemoryInputDevice> ReadReferencedFile(const char* extension, const std::string& name,
                                                           const std::string& folder) const;

    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override;
    CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag) override;
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag) override;

private:
    std::vector<std::string> m_modelFolders;
};

}  // namespace qor_solver

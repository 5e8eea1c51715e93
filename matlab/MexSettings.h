#pragma once

// What the MATLAB commands read of vexdesk's settings: the installation, the
// model folders, the chosen solver and the trace level.

#include <string>
#include <vector>

namespace qor_mex {

// The settings key both commands read.
inline constexpr const char* VexdeskKey = "Software\\QOR\\vexdesk";

std::string GetInstallationFolder();
int GetModelCount();
// Folder 0 is the installation's "submodels"; folder i the value Model<i>,
// empty when unset.
std::string GetModelFolder(int i);
// Folders 0 to ModelCount-1; none for a count of 0 or less.
std::vector<std::string> GetModelFolderList();
std::string GetModelFolders(const std::string& separator);

// "%DATA%", "%PROBLEMS%" and "%MORVEX%" replaced in that order by the data,
// problems and installation folders; inserted text is not searched again for
// the marker that inserted it.
std::string ExpandPath(const std::string& spec);

// The installation's solver program for the chosen local kind; throws when a
// remote solver, no solver or no installation is recorded.
std::string GetLocalSolverPath();

// The remote solver service and the modelling server: nothing leaves the
// machine unless another host is configured.
std::string GetSolverServiceAddress();
std::string GetModelServerAddress();
// The limit for connecting to either and for each of their replies.
int GetServerTimeoutMs();

// The trace level (VerbosityLevel); every trace of qorStart has level 10.
inline constexpr int TraceLevel = 10;
int GetVerbosityLevel();

}  // namespace qor_mex

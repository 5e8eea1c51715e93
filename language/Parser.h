#pragma once

#include <string>

class CProblemInfo;
class CSystemInfo;
class CFunctionInfo;
class CCatalog;
class IInputDevice;

// Entry points of the front end. Every result leaves at reference count 0:
// the caller takes it over with AddRef (and later Release after SafeDelete)
// or ends it with SafeDelete. Parsing never stops at an error: the messages
// are kept in the result. Submodels, function files and catalogues that a
// text refers to come from the installed parser host (ParserHost.h).

// The text as a problem; name is the device's name (the file path), whose
// file gives the time stamp when it exists.
CProblemInfo* ParseProblemText(std::string text, const char* name);
// The text as a submodel; systemName (or null) is the expected submodel name.
CSystemInfo* ParseSystemText(std::string text, const char* name, const char* systemName);
// The whole file as a problem; null when the file cannot be read.
CProblemInfo* ParseProblemFile(const char* path);
// The whole file as a submodel; null when the file cannot be read.
CSystemInfo* ParseSystemFile(const char* path, const char* systemName);

// The text as an external function file (TAB or TAB3D data) named name.
CFunctionInfo* ParseFunctionText(std::string text, const char* path, const std::string& name);
// Null when the file cannot be read.
CFunctionInfo* ParseFunctionFile(const char* path, const std::string& name);
// The text as a component catalogue named name.
CCatalog* ParseCatalogText(std::string text, const char* path, const std::string& name);
// Null when the file cannot be read.
CCatalog* ParseCatalogFile(const char* path, const std::string& name);

// Parses the device as a submodel (no expected name) or as a problem and
// answers whether it holds no error (warnings allowed). The result is not kept.
bool CheckSyntax(IInputDevice* device, bool asSystem);

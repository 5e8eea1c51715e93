#pragma once

#include <string>

namespace vexdesk {

// The automatic backup copy of a document's file: beside it, the base name,
// ".backup" and the extension ("rc.dia" -> "rc.backup.dia").
std::string DocumentBackupPath(const std::string& path);
// Removes that copy; nothing for an empty path, and a missing copy is no error.
void DeleteDocumentBackup(const std::string& path);

}  // namespace vexdesk

#pragma once

#include <string>

namespace vexdesk {

// The automatic backup copy of a document's file: beside it, the base name,
// ".backup." and the extension ("rc.dia" -> "rc.backup.dia"; "rc" ->
// "rc.backup."). Which copies a document may delete is CAutosavedCopy's.
std::string DocumentBackupPath(const std::string& path);

}  // namespace vexdesk

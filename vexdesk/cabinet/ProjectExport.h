#pragma once

#include <map>
#include <string>
#include <vector>

// Files of a project export keyed by file name: no two exported files may
// share a name, whatever their case.
class CExportSet {
public:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Map = std::map<std::string, std::string, NoCase>;

  // Adds path under its file name. The same path again is ignored; another
  // path of that name fails with the "Conflicting files" text in conflict.
  bool Add(const std::string& path, std::string& conflict);
  const Map& Files() const { return m_files; }
  size_t size() const { return m_files.size(); }

private:
  Map m_files;
};

// A folder export first empties its destination: refused (with the reason)
// when the destination is, or lies above, the folder of the document or of
// any file of the set, since that would delete the sources before copying.
bool CheckExportDestination(const std::string& destination, const std::vector<std::string>& sources,
                            std::string& error);

// Packs the files (not subfolders) of folder into one compressed archive at
// archive; false with error filled on failure, the archive path untouched.
// maxSize is the bound on the archive that the format allows.
bool PackFolderToCabinet(const std::string& folder, const std::string& archive, std::string& error,
                         unsigned long long maxSize = 2147483647ull);

// The archive path of a destination: ".cab" appended unless it ends with it.
std::string ExportArchivePath(const std::string& destination);

// Copies the set into folder, which is emptied first when it exists (after
// CheckExportDestination; links inside it are removed, never followed). The
// copies are writable.
bool CopyExportSet(const CExportSet& set, const std::string& folder, std::string& error);

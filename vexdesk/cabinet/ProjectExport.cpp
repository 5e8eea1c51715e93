/*
 * Exports project files in two ways: as copies in a freshly made folder, or as one cabinet packed
 * from a folder. CExportSet collects the sources by file name and reports two different paths that
 * claim the same name. CopyExportSet has CheckExportDestination approve the target before it
 * deletes anything there. PackFolderToCabinet takes a cabinet builder through Create, AddFile and
 * Flush. Functions that can fail return false and leave the reason in a string argument.
 */
#include "vexdesk/cabinet/ProjectExport.h"

#include "vexdesk/cabinet/CabinetBuilder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

// Neither of "A.txt" and "a.TXT" sorts before the other, so they count as one key. The unsigned
// parameters matter: tolower is undefined for negative char values.
bool CExportSet::NoCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

bool CExportSet::Add(const std::string& path, std::string& conflict) {
  const std::string name = fs::path(path).filename().string();
  // An existing entry is left as it is. After /a/x.txt, adding /b/x.txt fails and the set still
  // holds /a/x.txt.
  const auto [it, inserted] = m_files.emplace(name, path);
  // Paths are compared exactly: on this system two spellings are two files.
  if (inserted || it->second == path)
    return true;
  conflict = "Conflicting files:\n" + it->second + "\nand\n" + path;
  return false;
}

namespace {

// Resolves links and ".." in the part of the path that exists and accepts a missing tail, since a
// destination may not exist yet. If that fails, the path is only tidied as text.
fs::path Normal(const std::string& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec)
    result = fs::absolute(path).lexically_normal();
  // "a/b/" and "a/b" are the same folder.
  if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
    result = result.parent_path();
  return result;
}

// Compares whole components, so "/a/b" is not above "/a/bc" as a plain prefix test would claim.
// Equal paths count as a match.
bool IsSameOrAbove(const fs::path& folder, const fs::path& inner) {
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i)
    if (i == inner.end() || *f != *i)
      return false;
  return true;
}

} // namespace

bool CheckExportDestination(const std::string& destination, const std::vector<std::string>& sources,
                            std::string& error) {
  if (destination.empty()) {
    error = "No destination folder.";
    return false;
  }
  const fs::path target = Normal(destination);
  for (const std::string& source : sources) {
    const fs::path folder = Normal(source).parent_path();
    // CopyExportSet deletes the destination with its contents, which would take the source along.
    // Destination /p is refused for /p/sub/a, while /p/out is accepted for /p/a.
    if (IsSameOrAbove(target, folder)) {
      error = "The folder\n" + destination + "\nholds the exported file\n" + source +
              "\nChoose another destination.";
      return false;
    }
  }
  return true;
}

namespace {

// Names the one cabinet after the archive itself, so no "<name>1.cab" beside
// it is ever touched.
class CNamedCabinetBuilder : public CCabinetBuilder {
public:
  CNamedCabinetBuilder(std::string name, unsigned long long maxSize)
      : CCabinetBuilder(1, maxSize, 2147483647, 250000), m_name(std::move(name)) {}

protected:
  // Called from Create, not from the base constructor, so m_name is already set.
  std::string SetCabinetName(int) override { return m_name; }

private:
  std::string m_name;
};

} // namespace

bool PackFolderToCabinet(const std::string& folder, const std::string& archive, std::string& error,
                         unsigned long long maxSize) {
  // A bare "out.cab" would have an empty parent path, which Create refuses; the absolute path
  // supplies the working directory.
  const fs::path target = fs::absolute(archive);
  CNamedCabinetBuilder builder(target.filename().string(), maxSize);
  if (!builder.Create(target.parent_path().string(), target.stem().string(), "Disk", true)) {
    error = "failed to create cabinet archive: " + builder.LastError();
    return false;
  }
  std::vector<fs::path> files;
  std::error_code ec;
  // Takes only the top level, without subfolders or symbolic links.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      files.push_back(it->path());
  if (ec) {
    error = "cannot list the folder '" + folder + "'";
    return false;
  }
  // Directory order is unspecified; sorting gives the archive a repeatable order.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files)
    if (!builder.AddFile(file.string(), nullptr, true, false)) {
      error = "could not add file '" + file.string() + "' to the archive";
      // Matches the wording of the size message in CCabinetBuilder::AddFile, so the two must
      // change together.
      if (builder.LastError().find("too large") != std::string::npos)
        error += ": " + builder.LastError();
      return false;
    }
  if (!builder.Flush()) {
    error = builder.LastError();
    return false;
  }
  return true;
}

std::string ExportArchivePath(const std::string& destination) {
  const std::string suffix = ".cab";
  // The length test comes first because the subtraction would wrap for names shorter than the
  // suffix. "out" becomes "out.cab", and "out.cab" stays.
  if (destination.size() >= suffix.size() && destination.compare(destination.size() - suffix.size(), suffix.size(), suffix) == 0)
    return destination;
  return destination + suffix;
}

bool CopyExportSet(const CExportSet& set, const std::string& folder, std::string& error) {
  std::vector<std::string> sources;
  for (const auto& [name, path] : set.Files())
    sources.push_back(path);
  // Must come before the removal below, which could otherwise delete the sources.
  if (!CheckExportDestination(folder, sources, error))
    return false;
  std::error_code ec;
  // The link itself is examined, so a dangling link at the destination is also found and removed.
  if (fs::exists(fs::symlink_status(folder, ec))) {
    // remove_all removes links themselves, not what they point to.
    fs::remove_all(folder, ec);
    if (ec) {
      error = "Failed to delete existing folder:\n" + ec.message();
      return false;
    }
  }
  fs::create_directories(folder, ec);
  if (ec) {
    error = "Cannot create the folder '" + folder + "': " + ec.message();
    return false;
  }
  for (const auto& [name, path] : set.Files()) {
    const fs::path copy = fs::path(folder) / name;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "Cannot copy '" + path + "': " + ec.message();
      return false;
    }
    // copy_file carries the permissions over, so a read-only source would leave a copy its owner
    // cannot edit. A failure here does not fail the export.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  return true;
}

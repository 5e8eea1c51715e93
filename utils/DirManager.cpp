/*
 * Lists single folders and builds tree searches and tree deletion on those listings. Scan reads a
 * folder and passes each name to a filter, whose Process appends the names that Apply accepts to
 * the caller's list. The recursive functions take a complete listing before they descend, so no
 * directory stream stays open during the recursion. They list without throwing, so a folder that
 * cannot be read counts as empty and the walk goes on.
 */
#include "utils/DirManager.h"

#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace utils {

namespace {

// lstat, so that a link to a folder is never taken for the folder: a walk
// neither deletes through it nor loops on a link cycle.
bool IsRealDirectory(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Owns the handle from opendir and closes it when the scope ends, also when a filter throws in the
// middle of Scan. Copying is disabled because two owners would close the same handle twice. Get
// gives null when the folder could not be opened.
class DirectoryStream {
public:
    explicit DirectoryStream(const std::string& folder) : m_dir(::opendir(folder.c_str())) {}
    ~DirectoryStream()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    DIR* Get() const noexcept { return m_dir; }

private:
    DIR* m_dir;
};

}  // namespace

void DirManager::AbstractApply::Process(const std::string& folder, const std::string& name)
{
    if (Apply(folder + "/" + name))
        m_result->push_back(name);
}

bool DirManager::DirectoryApply::Apply(const std::string& path)
{
    return IsRealDirectory(path);
}

bool DirManager::FileApply::Apply(const std::string& path)
{
    // An entry whose lstat fails, for instance because it has just vanished, is no real folder and
    // so lands among the files.
    return !IsRealDirectory(path);
}

void DirManager::Scan(const std::string& folder, AbstractApply& filter, bool skipDots, bool throwOnError)
{
    DirectoryStream stream(folder);
    if (!stream.Get()) {
        // Saved at once, because building the message below may change errno.
        const int code = errno;
        if (throwOnError)
            throw e("failed to scan directory " + folder + "\n" + GetSystemErrorText(code));
        return;
    }
    while (const dirent* entry = ::readdir(stream.Get())) {
        const char* name = entry->d_name;
        if (skipDots && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0))
            continue;
        filter.Process(folder, name);
    }
}

void DirManager::ListDirectories(std::list<std::string>& result, const std::string& folder, bool throwOnError)
{
    result.clear();
    // The filter keeps a pointer to result, so accepted names go straight into the caller's list,
    // which must outlive the filter.
    DirectoryApply filter(result);
    Scan(folder, filter, true, throwOnError);
    result.sort();
}

void DirManager::ListFiles(std::list<std::string>& result, const std::string& folder, bool throwOnError)
{
    result.clear();
    FileApply filter(result);
    Scan(folder, filter, true, throwOnError);
    result.sort();
}

std::string FindFileInTree(const std::string& folder, const std::string& name)
{
    // FileExists follows links and accepts a folder too, so a sub-folder of that name is a hit,
    // while a link that points nowhere is not.
    if (FileExists(folder + "/" + name))
        return folder;
    std::list<std::string> folders;
    DirManager::ListDirectories(folders, folder, false);
    for (const std::string& sub : folders) {
        std::string found = FindFileInTree(folder + "/" + sub, name);
        if (!found.empty())
            return found;
    }
    return std::string();
}

namespace {

// The entry of the list matching the name: the exact spelling first, else the
// first in sorted order that differs only in case.
const std::string* MatchEntry(const std::list<std::string>& entries, const std::string& name)
{
    // Two passes are needed because sorting puts upper case first: with "README" and "readme"
    // present, a single pass ignoring case would answer "README" for "readme".
    for (const std::string& entry : entries)
        if (entry == name)
            return &entry;
    for (const std::string& entry : entries)
        if (EqualsNoCase(entry, name))
            return &entry;
    return nullptr;
}

// The relative name resolved part by part inside the folder itself.
std::string ResolveInFolder(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string path = folder;
    std::list<std::string> entries;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // Only the last part may name a file; the parts before it must be real folders. For
        // "data/a.txt" in "/x", a folder "Data" makes the path "/x/Data", and the next round looks
        // for the file there.
        if (last)
            DirManager::ListFiles(entries, path, false);
        else
            DirManager::ListDirectories(entries, path, false);
        const std::string* match = MatchEntry(entries, parts[i]);
        if (!match)
            return std::string();
        // The name is copied into path before the next round refills entries, which would leave
        // match dangling.
        path += "/" + *match;
    }
    return path;
}

std::string FindPartsInTree(const std::string& folder, const std::vector<std::string>& parts)
{
    // The whole relative name is tried in this folder before any sub-folder, so a match higher up
    // on the way down wins over a deeper one.
    std::string found = ResolveInFolder(folder, parts);
    if (!found.empty())
        return found;
    std::list<std::string> folders;
    DirManager::ListDirectories(folders, folder, false);
    for (const std::string& sub : folders) {
        found = FindPartsInTree(folder + "/" + sub, parts);
        if (!found.empty())
            return found;
    }
    return std::string();
}

}  // namespace

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    // Empty parts are dropped, so "a//b" and "/a/b" both give "a" and "b". A name that is empty or
    // ends in a separator leaves part empty after the loop and finds nothing, since it names no
    // file.
    for (const char c : TranslateCharacters(name, "\\", "/")) {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (part.empty())
        return std::string();
    parts.push_back(part);
    std::string start = TranslateCharacters(folder, "\\", "/");
    if (start.empty())
        start = ".";
    return FindPartsInTree(start, parts);
}

bool DeleteFolderTree(const std::string& folder, bool removeSelf)
{
    // This test must come first: opendir follows links, so listing a link would reach the contents
    // of the folder it points at.
    if (IsSymbolicLink(folder))
        return removeSelf && ::unlink(folder.c_str()) == 0;

    bool ok = true;
    std::list<std::string> files;
    DirManager::ListFiles(files, folder, false);
    for (const std::string& file : files) {
        if (::unlink((folder + "/" + file).c_str()) != 0)
            ok = false;
    }
    std::list<std::string> folders;
    DirManager::ListDirectories(folders, folder, false);
    for (const std::string& sub : folders) {
        // Sub-folders are asked to remove themselves even when removeSelf is false here, as that
        // flag spares only the outermost folder.
        if (!DeleteFolderTree(folder + "/" + sub, true))
            ok = false;
    }
    if (!removeSelf)
        return ok;
    // rmdir refuses a folder that still has entries, so it runs last and is skipped after an
    // earlier failure.
    return ok && ::rmdir(folder.c_str()) == 0;
}

}  // namespace utils

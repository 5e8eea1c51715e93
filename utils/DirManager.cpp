#include "utils/DirManager.h"

#include "utils/FileUtils.h"

#include <cerrno>
#include <cstring>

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
    return !IsRealDirectory(path);
}

void DirManager::Scan(const std::string& folder, AbstractApply& filter, bool skipDots, bool throwOnError)
{
    DirectoryStream stream(folder);
    if (!stream.Get()) {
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

bool DeleteFolderTree(const std::string& folder, bool removeSelf)
{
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
        if (!DeleteFolderTree(folder + "/" + sub, true))
            ok = false;
    }
    if (!removeSelf)
        return ok;
    return ok && ::rmdir(folder.c_str()) == 0;
}

}  // namespace utils

/*
 * Saves a document by writing a temporary beside the real file and renaming it into place.
 * SaveDocumentFile resolves links first, since the temporary's folder, the search for leftovers
 * and the permission bits all depend on the final target. The name it builds and the test in
 * IsSaveTemporaryOf describe the same pattern and must change together, or leftovers would no
 * longer be recognised.
 */
#include "utils/DocumentSave.h"

#include "utils/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace utils {

namespace {

constexpr std::string_view kSaveSuffix = ".saving";

// ".<name>." and the suffix around mkstemps's six characters.
bool IsSaveTemporaryOf(std::string_view entry, std::string_view name)
{
    // For "a.txt" this is 1 + 5 + 1 + 6 + 7 = 20, the length of ".a.txt.Ab12Cd.saving". Comparing
    // the size first keeps the indexes below in range.
    const std::size_t size = 1 + name.size() + 1 + 6 + kSaveSuffix.size();
    if (entry.size() != size || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[1 + name.size()] != '.' || !entry.ends_with(kSaveSuffix))
        return false;
    const std::string_view random = entry.substr(2 + name.size(), 6);
    return std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::pair<std::string, std::string> FolderAndName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    // "/a" gives "/" and "a", since cutting at the slash would leave an empty folder; "/x/y" gives
    // "/x" and "y".
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

unsigned int ExistingFileMode(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return NewFileMode();
}

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        // readlink fails on a path that is no link or does not exist, which is how the chain
        // normally ends.
        if (n < 0)
            return current;
        // readlink writes no terminating zero, so the length has to come from n.
        std::string next(target, static_cast<std::size_t>(n));
        if (next.empty() || next[0] != '/') {
            const std::size_t slash = current.rfind('/');
            // A relative target counts from the link's own folder: "/d/a" pointing to "b" leads to
            // "/d/b".
            next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = next;
    }
    return current;
}

std::vector<std::string> FindSaveTemporaries(const std::string& target)
{
    std::vector<std::string> found;
    const auto [folder, name] = FolderAndName(target);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return found;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsSaveTemporaryOf(entry->d_name, name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status {};
        // Only files of our own: a link or a folder of that name is left alone.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            found.push_back(path);
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

int SaveDocumentFile(const std::string& path, std::string_view data)
{
    const std::string target = FollowLinks(path);
    for (const std::string& stale : FindSaveTemporaries(target))
        ::unlink(stale.c_str());
    const auto [folder, name] = FolderAndName(target);
    std::string temporary = folder + "/." + name + ".XXXXXX" + std::string(kSaveSuffix);
    // The suffix length tells mkstemps how many characters to skip at the end to find the six X's.
    return WriteFileAtomically(target, data, std::move(temporary), static_cast<int>(kSaveSuffix.size()),
                               ExistingFileMode(target));
}

}  // namespace utils

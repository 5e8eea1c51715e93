/*
 * Turns an installation's list file into a plan of removals and then carries that plan out.
 * MakePlan checks the root, matches list lines against what is on disk, and walks the tree to find
 * the folders that will end up empty. Execute takes that plan and unlinks files first, then
 * folders from the deepest up, then settings and menu folders, collecting failures instead of
 * stopping at them. Paths in the plan are relative to the root and are reopened through directory
 * descriptors in both phases, so a change between planning and removal surfaces as a failed call.
 * The Format functions turn a plan or a result into text.
 */
#include "uninstall/core/Uninstaller.h"

#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace uninstall {
namespace {

// Deeper trees are reported as kept rather than walked.
constexpr int kMaxDepth = 256;

// Sole owner of a descriptor, with -1 for none. It can be moved but not copied, so that no
// descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        // The old descriptor passes to the temporary on the right-hand side and is closed when
        // that dies; OpenFolderChain relies on this to release each level as it descends.
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// O_NOFOLLOW makes the open fail when the last component is a link, and O_DIRECTORY when it is
// anything but a folder. As the chain opens one component per call, the last component is the
// whole path each time.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string> SplitPath(const std::string& rel)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : rel) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The text after the last slash is added even when empty, so "a/" gives "a" and "" and
    // CheckComponent can refuse it.
    parts.push_back(part);
    return parts;
}

// The folder of components parts[0..count) below dir, never through a link.
Fd OpenFolderChain(int rootFd, const std::vector<std::string>& parts, std::size_t count)
{
    // Opening "." yields a descriptor of its own, so closing the result leaves rootFd open, and a
    // count of 0 gives the root itself.
    Fd current(::openat(rootFd, ".", kDirFlags));
    // Stops at the first component that fails to open; MakePlan reads errno right after the call
    // to learn why.
    for (std::size_t i = 0; i < count && current.ok(); ++i)
        current = Fd(::openat(current.get(), parts[i].c_str(), kDirFlags));
    return current;
}

std::string Resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return {};
    return buffer;
}

// Both paths are expected without a trailing slash.
bool IsAncestorOrSame(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty())
        return false;
    if (folder == path)
        return true;
    // The slash test keeps "/home/ann" from counting as a parent of "/home/anna". It also means
    // that a folder of "/" does not match "/home", which is why CheckInstallRoot tests for "/"
    // separately.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string Join(const std::string& root, const std::string& rel)
{
    return rel == "." ? root : root + "/" + rel;
}

// Why a name may not be followed below the root; empty when it may.
std::string CheckComponent(const std::string& part)
{
    if (part.empty())
        return "empty path component";
    if (part == "." || part == "..")
        return "\"" + part + "\" in the path";
    // The bytes are read as unsigned, because with a signed char the bytes of UTF-8 names from
    // 0x80 up would be negative and pass for control characters. Refusing newlines also keeps each
    // path on one line of the output.
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7f)
            return "control character in the path";
    return {};
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string ToLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What every level of PlanFolder shares. planned must be complete before the walk starts, since a
// file missing from it keeps its folder and all folders above.
struct Walk {
    const std::set<std::string>& planned;
    std::vector<std::string>& folders;
    std::vector<std::string>& kept;
};

// True when the folder holds nothing but planned files and folders that
// become empty in turn.
bool PlanFolder(Walk& walk, int fd, const std::string& rel, int depth)
{
    if (depth > kMaxDepth) {
        walk.kept.push_back(rel);
        return false;
    }
    // closedir closes the descriptor it was handed, while fd is still needed for the calls below,
    // hence the duplicate. The two share one read position, so fd should be freshly opened or at
    // least not listed before.
    const int dupFd = ::dup(fd);
    if (dupFd < 0) {
        walk.kept.push_back(rel);
        return false;
    }
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        walk.kept.push_back(rel);
        return false;
    }
    std::vector<std::string> subfolders;
    bool removable = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Built without a "./" prefix so that it is spelled exactly like the entries of planned.
        const std::string childRel = rel == "." ? name : rel + "/" + name;
        struct stat st {};
        // An entry that cannot be examined counts as something to keep.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            removable = false;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            subfolders.push_back(name);
        else if (!walk.planned.count(childRel))
            removable = false;
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the same tree produce the same plan. Recursion
    // waits until the stream is closed, so deep trees do not hold one open per level.
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders) {
        const std::string childRel = rel == "." ? name : rel + "/" + name;
        Fd child(::openat(fd, name.c_str(), kDirFlags));
        // The loop goes on after a failure, so an empty sibling of a kept folder is still planned
        // for removal.
        if (!child.ok() || !PlanFolder(walk, child.get(), childRel, depth + 1))
            removable = false;
    }
    // A folder is recorded after its subfolders, which gives the order rmdir needs. With a/b
    // inside a and nothing unlisted, folders becomes "a/b", "a", ".".
    if (removable)
        walk.folders.push_back(rel);
    else
        walk.kept.push_back(rel);
    return removable;
}

// Removes a folder's contents below fd, never through a link.
void RemoveContents(int fd, const std::string& path, int depth, std::vector<std::string>& failed)
{
    const int dupFd = ::dup(fd);
    DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
    if (!dir) {
        if (dupFd >= 0)
            ::close(dupFd);
        failed.push_back(path + ": " + utils::GetSystemErrorText());
        return;
    }
    // Names are gathered before anything is unlinked, because what readdir returns for a folder
    // changed while it is being read is not specified.
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // A link to a folder is not reported as a folder here, so the link itself is unlinked and
        // its target stays.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    for (const auto& [name, isFolder] : entries) {
        const std::string childPath = path + "/" + name;
        if (isFolder) {
            Fd child(::openat(fd, name.c_str(), kDirFlags));
            // Below the depth limit nothing is emptied; the rmdir that follows then fails for a
            // filled folder and puts it in the failures.
            if (child.ok() && depth < kMaxDepth)
                RemoveContents(child.get(), childPath, depth + 1, failed);
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                failed.push_back(childPath + ": " + utils::GetSystemErrorText());
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            failed.push_back(childPath + ": " + utils::GetSystemErrorText());
        }
    }
}

std::string ParentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // "/opt/morvex" gives "/opt", while "/opt" gives "/" rather than an empty string. The path
    // must be absolute.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

std::vector<std::string> ReadListLines(int rootFd)
{
    std::string text;
    if (!utils::ReadRegularFileAt(rootFd, kListFileName, false, kMostListBytes, text))
        throw std::runtime_error("Cannot open list file");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The last line needs no newline: for "a\nb" start goes 0, 2, 4, and 4 is past the size of 3,
    // which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Trimming "\r" lets a list with CRLF line ends read the same as one without.
        std::string line = utils::Trim(text.substr(start, end - start), " \t\r\n");
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string CheckInstallRoot(const std::string& root, const std::string& home)
{
    if (root.empty() || root[0] != '/')
        return "not an absolute path";
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0)
        return "does not exist";
    if (S_ISLNK(st.st_mode))
        return "is a link";
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    // Trailing slashes are the one deviation from the plain form that is accepted, so
    // "/opt/morvex/" is compared as "/opt/morvex".
    std::string normal = root;
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    const std::string real = Resolved(root);
    // Catches what lstat above cannot: a link in a parent folder, a "..", or a link written with a
    // trailing slash, which lstat follows.
    if (real.empty() || real != normal)
        return "reached through a link or not in its plain form";
    if (real == "/")
        return "is the file system's root";
    // With the home folder "/home/ann", the roots "/home" and "/home/ann" are refused, while
    // "/home/ann/morvex" passes. The resolved form covers a home reached through a link.
    for (const std::string& h : {home, Resolved(home)})
        if (IsAncestorOrSame(real, h))
            return "is the home folder or one of its parents";
    struct stat list {};
    if (::fstatat(AT_FDCWD, (real + "/" + kListFileName).c_str(), &list, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(list.st_mode))
        return "holds no list file";
    return {};
}

std::string GetInstallFolder()
{
    return utils::ReadRegistryString(kInstallFolderKey, "Path", "");
}

std::vector<std::string> MenuFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of HOME; if neither is absolute, there is no
    // user menu folder.
    std::string base = dataHome && *dataHome == '/' ? dataHome
                       : home && *home == '/'      ? std::string(home) + "/.local/share"
                                                   : std::string();
    if (!base.empty())
        folders.push_back(base + "/applications/morvex");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string first = dataDirs && *dataDirs ? std::string(dataDirs) : "/usr/local/share:/usr/share";
    // "/a:/b" gives "/a". Without a colon find returns npos and the whole value is kept.
    first = first.substr(0, first.find(':'));
    if (!first.empty() && first[0] == '/' && ::access((first + "/applications").c_str(), W_OK) == 0)
        folders.push_back(first + "/applications/morvex");
    return folders;
}

Plan MakePlan(const std::string& root)
{
    const char* home = std::getenv("HOME");
    if (!CheckInstallRoot(root, home ? home : "").empty())
        throw std::runtime_error(std::string(kProductTitle) + " installation not found!");
    Plan plan;
    // CheckInstallRoot has required this to equal root apart from trailing slashes; Execute relies
    // on the plain form to split off the parent.
    plan.root = Resolved(root);
    Fd rootFd(::open(plan.root.c_str(), kDirFlags));
    if (!rootFd.ok())
        throw std::runtime_error(std::string(kProductTitle) + " installation not found!");

    std::set<std::string> planned;
    // Lists a path once however often it is named, since a second unlink of the same file would
    // fail and be reported.
    auto addFile = [&](const std::string& rel) {
        if (planned.insert(rel).second)
            plan.files.push_back(rel);
    };
    std::vector<std::string> fields;
    for (const std::string& line : ReadListLines(rootFd.get())) {
        // Lines with another number of fields are passed over and do not appear among the refused.
        if (utils::SplitString(fields, line, ' ') != 4)
            continue;
        std::string name = fields[0];
        // The name ends where "_$" begins: "abc_$1.txt" becomes "abc". A name that starts with it
        // becomes empty and is refused below.
        if (const auto cut = name.find("_$"); cut != std::string::npos)
            name.erase(cut);
        std::string sub = fields[1];
        // Backslashes become slashes before the checks, so "..\\x" is judged by the same rules as
        // "../x".
        std::replace(name.begin(), name.end(), '\\', '/');
        std::replace(sub.begin(), sub.end(), '\\', '/');
        std::string reason;
        if (name.find('/') != std::string::npos)
            reason = "file name holds a folder";
        else if (!sub.empty() && sub[0] == '/')
            reason = "absolute subfolder";
        std::vector<std::string> parts = sub.empty() ? std::vector<std::string>{} : SplitPath(sub);
        // The name joins the folder components, so one loop checks them all; parts.size() - 1 is
        // from here on the number of folders to open.
        parts.push_back(name);
        // Refusing empty, "." and ".." components leaves one spelling per path, which the lookup
        // in planned depends on.
        for (std::size_t i = 0; i < parts.size() && reason.empty(); ++i)
            reason = CheckComponent(parts[i]);
        const std::string rel = sub.empty() ? name : sub + "/" + name;
        if (reason.empty()) {
            Fd folder = OpenFolderChain(rootFd.get(), parts, parts.size() - 1);
            const int folderError = errno;
            struct stat st {};
            if (!folder.ok()) {
                // A missing subfolder is no problem, as its file is already gone; the same holds
                // for a missing file, which is left out of the plan without a reason.
                if (folderError != ENOENT)
                    reason = "subfolder is not a plain folder";
            } else if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(st.st_mode)) {
                    reason = "names a folder";
                } else {
                    // The listing of a problem file goes with it.
                    const std::string ext = ToLower(utils::GetExtension(name));
                    if (ext == "prb") {
                        // "case.prb" loses its last three characters and gains "o", giving
                        // "case.o". Only the extension test ignores case.
                        const std::string listing = name.substr(0, name.size() - 3) + "o";
                        struct stat o {};
                        if (::fstatat(folder.get(), listing.c_str(), &o, AT_SYMLINK_NOFOLLOW) == 0 &&
                            !S_ISDIR(o.st_mode))
                            addFile(sub.empty() ? listing : sub + "/" + listing);
                    }
                    addFile(rel);
                }
            }
        }
        if (!reason.empty())
            plan.refused.push_back(line + ": " + reason);
    }

    Walk walk{planned, plan.folders, plan.keptFolders};
    // Must come after the last addFile, because folders are judged against the finished set.
    PlanFolder(walk, rootFd.get(), ".", 0);
    for (const std::string& menu : MenuFolders()) {
        struct stat st {};
        if (::lstat(menu.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            plan.menuFolders.push_back(menu);
    }
    return plan;
}

std::vector<std::string> PlannedPaths(const Plan& plan)
{
    std::vector<std::string> paths;
    for (const std::string& rel : plan.files)
        paths.push_back(Join(plan.root, rel));
    for (const std::string& rel : plan.folders)
        paths.push_back(Join(plan.root, rel));
    return paths;
}

Result Execute(const Plan& plan, bool removeSettings)
{
    Result result;
    Fd rootFd(::open(plan.root.c_str(), kDirFlags));
    if (!rootFd.ok()) {
        // Without the root nothing else is attempted, so settings and menu folders stay as well.
        result.notRemoved.push_back(plan.root + ": " + utils::GetSystemErrorText());
        return result;
    }
    // Listed files come folder by folder: the folder's descriptor serves the
    // run of entries that share it.
    std::string openFolder = "\n";
    // The newline in openFolder cannot occur in a planned path, as control characters are refused.
    // An empty start value would equal the folder part of a file directly in the root, and that
    // folder would then not be opened.
    Fd folder;
    for (const std::string& rel : plan.files) {
        const std::vector<std::string> parts = SplitPath(rel);
        // Keeps the trailing slash: "d0/file 1.txt" gives "d0/", and a file directly in the root
        // gives "".
        const std::string folderRel = rel.substr(0, rel.size() - parts.back().size());
        if (folderRel != openFolder) {
            folder = OpenFolderChain(rootFd.get(), parts, parts.size() - 1);
            openFolder = folderRel;
        }
        if (!folder.ok() || ::unlinkat(folder.get(), parts.back().c_str(), 0) != 0) {
            result.notRemoved.push_back(Join(plan.root, rel) + ": " + utils::GetSystemErrorText());
            result.listedFileRemains = true;
        }
    }
    for (const std::string& rel : plan.keptFolders)
        result.kept.push_back(Join(plan.root, rel));
    // A folder that filled since the plan, or that keeps a listed file that
    // would not go, is kept like those the plan found.
    auto folderFailed = [&](const std::string& path) {
        // Saved first, since building the strings below may change errno. A filled folder may be
        // reported as either of the two codes, depending on the file system.
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            result.kept.push_back(path);
        else
            result.notRemoved.push_back(path + ": " + utils::GetSystemErrorText(error));
    };
    for (const std::string& rel : plan.folders) {
        if (rel == ".") {
            // The root itself, by its plain path, which was checked to hold no link.
            Fd parent(::open(ParentOf(plan.root).c_str(), kDirFlags));
            if (!parent.ok() || ::unlinkat(parent.get(), NameOf(plan.root).c_str(), AT_REMOVEDIR) != 0)
                folderFailed(plan.root);
            continue;
        }
        const std::vector<std::string> parts = SplitPath(rel);
        Fd folder = OpenFolderChain(rootFd.get(), parts, parts.size() - 1);
        if (!folder.ok() || ::unlinkat(folder.get(), parts.back().c_str(), AT_REMOVEDIR) != 0)
            folderFailed(Join(plan.root, rel));
    }
    if (removeSettings) {
        // A failure here is recorded and the menu folders are still handled.
        try {
            utils::DeleteRegistryTree(kSettingsKey);
        } catch (const std::exception& e) {
            result.notRemoved.push_back(std::string(kSettingsKey) + ": " + e.what());
        }
        // vexdesk's session lock beside the settings file goes with them; a
        // link or another kind of file of that name is not vexdesk's.
        const std::string settings = utils::GetSettingsFilePath(kSettingsKey);
        const std::string lock = settings.empty() ? std::string() : settings + kSessionLockSuffix;
        struct stat st {};
        // A lock that disappears between lstat and unlink counts as removed.
        if (!lock.empty() && ::lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(lock.c_str()) != 0 &&
            errno != ENOENT)
            result.notRemoved.push_back(lock + ": " + utils::GetSystemErrorText());
    }
    for (const std::string& menu : plan.menuFolders) {
        struct stat st {};
        if (::lstat(menu.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;  // absent, or a link that is not ours to follow
        Fd parent(::open(ParentOf(menu).c_str(), kDirFlags));
        // Opened again without following links, in case the folder was replaced after the lstat
        // above.
        Fd folder(parent.ok() ? ::openat(parent.get(), NameOf(menu).c_str(), kDirFlags) : -1);
        if (folder.ok())
            RemoveContents(folder.get(), menu, 0, result.notRemoved);
        // Tried even if some contents stayed; the folder is then listed along with the entries
        // that caused it.
        if (!parent.ok() || ::unlinkat(parent.get(), NameOf(menu).c_str(), AT_REMOVEDIR) != 0)
            result.notRemoved.push_back(menu + ": " + utils::GetSystemErrorText());
    }
    return result;
}

std::string ConfirmationText(const Plan& plan)
{
    const std::string t = kProductTitle;
    std::string text = "Uninstall procedure will:\n\n* Remove " + t + " program files from the \n    " + plan.root +
                       "\n   folder.\n";
    for (const std::string& menu : plan.menuFolders)
        text += "* Remove the " + t + " menu folder\n    " + menu + "\n";
    text += "* Remove the vexdesk settings file\n    " + utils::GetSettingsFilePath(kSettingsKey) +
            "\n\nYour models and documents are kept.\n\nDo you want to continue?";
    return text;
}

std::string FormatPlan(const Plan& plan)
{
    std::ostringstream out;
    for (const std::string& path : PlannedPaths(plan))
        out << "remove " << path << "\n";
    out << "remove settings " << utils::GetSettingsFilePath(kSettingsKey) << "\n";
    for (const std::string& menu : plan.menuFolders)
        out << "remove menu folder " << menu << "\n";
    for (const std::string& rel : plan.keptFolders)
        out << "keep " << Join(plan.root, rel) << "\n";
    for (const std::string& line : plan.refused)
        out << "refused " << line << "\n";
    out << "keep your data folder and documents\n";
    return out.str();
}

std::string FormatKept(const Result& result)
{
    std::string text;
    for (const std::string& path : result.kept)
        text += "keep " + path + "\n";
    return text;
}

// Leftover settings or menu entries show up in FormatResult but do not change the status.
int ExitStatus(const Result& result)
{
    return result.listedFileRemains ? 1 : 0;
}

std::string FormatResult(const Result& result)
{
    if (result.notRemoved.empty())
        return {};
    std::string text = "Some files and/or directories could not be deleted:\n";
    for (const std::string& path : result.notRemoved)
        text += path + "\n";
    return text;
}

}  // namespace uninstall

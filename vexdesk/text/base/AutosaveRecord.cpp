#include "vexdesk/text/base/AutosaveRecord.h"

#include "utils/FileUtils.h"
#include "utils/RegularFile.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/base/DocumentBackup.h"
#include "vexdesk/text/base/FileOnDisk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

namespace vexdesk::autosaverecord {

namespace {

// A record longer than this is not the program's: it is read as empty.
constexpr std::uint64_t kMostRecordBytes = std::uint64_t{4} << 20;
// The newest entries kept when copies pile up (each is a file on disk).
constexpr std::size_t kMostEntries = 4096;
// How long the lock of another program is waited for.
constexpr int kLockWaitMs = 1500;

struct Entry {
    std::string copy;
    std::string document;
    std::int64_t size = -1;
    std::int64_t time = -1;
    // Lines written before the record kept digests have none.
    bool hasDigest = false;
    std::uint64_t digest = 0;
};

// The copy is as the program wrote it by size and time; with checkBytes by
// its bytes too, since cp -p and rsync -t keep the size and the time.
bool AsWritten(const Entry& entry, bool checkBytes)
{
    const auto [size, time] = Stamp(entry.copy);
    if (size < 0 || size != entry.size || time != entry.time)
        return false;
    std::uint64_t digest = 0;
    return !checkBytes || !entry.hasDigest || (FileDigest(entry.copy, digest) && digest == entry.digest);
}

// The path with its folder's links resolved, the last name kept: a link
// there is not followed.
std::string FolderResolved(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(utils::GetFolder(path), error);
    return error ? path : (folder / utils::GetBaseName(path, true)).string();
}

// Whether copy is a name the program gives the document's copies: beside
// the file, or in its own folder the file's name with a mark of its folder
// and maybe a number ("u-0123456789abcdef-2.backup.prb").
bool IsCopyName(const std::string& copy, const std::string& document, const std::string& folder)
{
    if (copy == DocumentBackupPath(document) || FolderResolved(copy) == DocumentBackupPath(FolderResolved(document)))
        return true;
    if (folder.empty() || copy.size() <= folder.size() + 1 || copy.compare(0, folder.size(), folder) != 0 ||
        copy[folder.size()] != '/')
        return false;
    const std::string name = copy.substr(folder.size() + 1);
    if (name.find('/') != std::string::npos)
        return false;
    const std::string plain = DocumentBackupPath(utils::GetBaseName(document, true));
    const std::size_t at = plain.rfind(".backup.");
    const std::string stem = plain.substr(0, at);
    const std::string tail = plain.substr(at);
    if (name.size() < stem.size() + 17 + tail.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string mark = name.substr(stem.size(), name.size() - stem.size() - tail.size());
    const auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); };
    if (mark[0] != '-' || !std::all_of(mark.begin() + 1, mark.begin() + 17, hex))
        return false;
    const std::string number = mark.substr(17);
    return number.empty() || (number.size() > 1 && number[0] == '-' &&
                              std::all_of(number.begin() + 1, number.end(),
                                          [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

// Paths may hold any byte but NUL: the field and line separators and the
// escape itself are written as %XX.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[(static_cast<unsigned char>(c) >> 4) & 15];
            out += digits[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string RecordFile(const std::string& folder) { return folder + "/copies"; }

// One file opened by two names (a link, "..") is one document.
std::string DocumentKey(const std::string& document)
{
    std::error_code error;
    const std::filesystem::path key = std::filesystem::weakly_canonical(document, error);
    return error ? document : key.string();
}

std::vector<Entry> Load(const std::string& folder)
{
    std::string text;
    std::vector<Entry> entries;
    if (!utils::ReadRegularFile(RecordFile(folder), kMostRecordBytes, text))
        return entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() != 4 && fields.size() != 5)
            continue;
        Entry entry;
        entry.copy = Unescape(fields[0]);
        entry.document = Unescape(fields[1]);
        char* stop = nullptr;
        entry.size = std::strtoll(fields[2].c_str(), &stop, 10);
        if (*stop)
            continue;
        entry.time = std::strtoll(fields[3].c_str(), &stop, 10);
        if (*stop || entry.copy.empty() || entry.document.empty())
            continue;
        if (fields.size() == 5) {
            entry.digest = std::strtoull(fields[4].c_str(), &stop, 16);
            if (fields[4].size() != 16 || *stop)
                continue;
            entry.hasDigest = true;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Entries whose copy is gone or changed are dropped on the way: they are
// nobody's copy any more.
bool Store(const std::string& folder, std::vector<Entry> entries)
{
    // The bytes are checked where a copy is offered or deleted, not for
    // every copy at every change.
    std::erase_if(entries, [](const Entry& entry) { return !AsWritten(entry, false); });
    if (entries.size() > kMostEntries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time > b.time; });
        entries.resize(kMostEntries);
    }
    std::string text;
    for (const Entry& entry : entries) {
        text += Escape(entry.copy) + '\t' + Escape(entry.document) + '\t' + std::to_string(entry.size) + '\t' +
                std::to_string(entry.time);
        if (entry.hasDigest) {
            char digest[20];
            std::snprintf(digest, sizeof digest, "%016" PRIx64, entry.digest);
            text += '\t' + std::string(digest);
        }
        text += '\n';
    }
    const std::string file = RecordFile(folder);
    return utils::WriteFileAtomically(file, text, file + ".XXXXXX", 0, 0600) == 0;
}

// The record's lock, waited for a bounded time: a program that holds it
// for long stops no window.
struct RecordLock : utils::CFileLock {
    explicit RecordLock(const std::string& folder) : CFileLock(RecordFile(folder) + ".lock", false, kLockWaitMs) {}
    Access Result() const
    {
        return IsHeld() ? Access::Done : Error() == EWOULDBLOCK ? Access::Busy : Access::Failed;
    }
};

// Runs change on the record under its lock and stores the result.
Access Change(const std::function<void(std::vector<Entry>&)>& change)
{
    const std::string folder = Folder();
    if (folder.empty())
        return Access::Failed;
    const RecordLock lock(folder);
    if (lock.Result() != Access::Done)
        return lock.Result();
    std::vector<Entry> entries = Load(folder);
    change(entries);
    return Store(folder, std::move(entries)) ? Access::Done : Access::Failed;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> Stamp(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {-1, -1};
    return {static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string Folder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data && *data == '/' ? data : std::string(home ? home : "") + "/.local/share";
    if (base.empty() || base[0] != '/')
        return {};
    const std::string folder = base + "/QOR/autosave";
    std::error_code error;
    std::filesystem::create_directories(base + "/QOR", error);
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return folder;
}

bool Add(const std::string& copy, const std::string& document, Access* access)
{
    Entry added{copy, DocumentKey(document)};
    std::tie(added.size, added.time) = Stamp(copy);
    added.hasDigest = added.size >= 0 && FileDigest(copy, added.digest);
    const Access result = added.hasDigest ? Change([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& entry) { return entry.copy == copy; });
        entries.push_back(added);
    })
                                          : Access::Failed;
    if (access)
        *access = result;
    return result == Access::Done;
}

void Remove(const std::string& copy)
{
    Change([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& entry) { return entry.copy == copy; });
    });
}

std::vector<std::string> Find(const std::string& document, Access* access)
{
    if (access)
        *access = Access::Done;
    const std::string folder = Folder();
    if (folder.empty())
        return {};
    std::vector<Entry> entries;
    {
        // A lock that cannot be had at all keeps nobody from reading.
        const RecordLock lock(folder);
        if (lock.Result() == Access::Busy) {
            if (access)
                *access = Access::Busy;
            return {};
        }
        entries = Load(folder);
    }
    const std::string key = DocumentKey(document);
    std::erase_if(entries, [&](const Entry& entry) {
        return entry.document != key ||
               (!IsCopyName(entry.copy, document, folder) && !IsCopyName(entry.copy, key, folder)) ||
               !AsWritten(entry, true);
    });
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });
    std::vector<std::string> copies;
    for (const Entry& entry : entries)
        copies.push_back(entry.copy);
    return copies;
}

bool Holds(const std::string& copy, const std::string& document)
{
    const std::vector<std::string> copies = Find(document);
    return std::find(copies.begin(), copies.end(), copy) != copies.end();
}

}  // namespace vexdesk::autosaverecord

#include "vexdesk/text/base/AutosaveRecord.h"

#include "utils/FileUtils.h"
#include "utils/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace vexdesk::autosaverecord {

namespace {

// A record longer than this is not the program's: it is read as empty.
constexpr std::uint64_t kMostRecordBytes = std::uint64_t{4} << 20;
// The newest entries kept when copies pile up (each is a file on disk).
constexpr std::size_t kMostEntries = 4096;

struct Entry {
    std::string copy;
    std::string document;
    std::int64_t size = -1;
    std::int64_t time = -1;
};

bool AsWritten(const Entry& entry)
{
    const auto [size, time] = Stamp(entry.copy);
    return size >= 0 && size == entry.size && time == entry.time;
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
        if (fields.size() != 4)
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
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Entries whose copy is gone or changed are dropped on the way: they are
// nobody's copy any more.
bool Store(const std::string& folder, std::vector<Entry> entries)
{
    std::erase_if(entries, [](const Entry& entry) { return !AsWritten(entry); });
    if (entries.size() > kMostEntries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time > b.time; });
        entries.resize(kMostEntries);
    }
    std::string text;
    for (const Entry& entry : entries)
        text += Escape(entry.copy) + '\t' + Escape(entry.document) + '\t' + std::to_string(entry.size) + '\t' +
                std::to_string(entry.time) + '\n';
    const std::string file = RecordFile(folder);
    return utils::WriteFileAtomically(file, text, file + ".XXXXXX", 0, 0600) == 0;
}

// Runs change on the record under its lock and stores the result.
bool Change(const std::function<void(std::vector<Entry>&)>& change)
{
    const std::string folder = Folder();
    if (folder.empty())
        return false;
    utils::CFileLock lock(RecordFile(folder) + ".lock", false);
    if (!lock.IsHeld())
        return false;
    std::vector<Entry> entries = Load(folder);
    change(entries);
    return Store(folder, std::move(entries));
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

bool Add(const std::string& copy, const std::string& document)
{
    const auto [size, time] = Stamp(copy);
    if (size < 0)
        return false;
    return Change([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& entry) { return entry.copy == copy; });
        entries.push_back({copy, DocumentKey(document), size, time});
    });
}

void Remove(const std::string& copy)
{
    Change([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& entry) { return entry.copy == copy; });
    });
}

std::vector<std::string> Find(const std::string& document)
{
    const std::string folder = Folder();
    if (folder.empty())
        return {};
    std::vector<Entry> entries;
    {
        utils::CFileLock lock(RecordFile(folder) + ".lock", false);
        entries = Load(folder);
    }
    const std::string key = DocumentKey(document);
    std::erase_if(entries, [&](const Entry& entry) { return entry.document != key || !AsWritten(entry); });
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

/*
 * Keeps one process-wide table of texts by numeric id; registration fills it under an exclusive
 * lock, lookups copy out of it under a shared one.
 */
#include "utils/StringUtils.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace utils {

namespace {

struct StringTable {
    std::shared_mutex mutex;
    std::map<unsigned int, std::string> texts;
};

StringTable& Table()
{
    // Built on the first call, so static initialisers in other files can register texts whatever
    // their order.
    static StringTable table;
    return table;
}

// Restores errno on every way out of a loader.
class ErrnoKeeper {
public:
    ErrnoKeeper() noexcept : m_saved(errno) {}
    ~ErrnoKeeper() { errno = m_saved; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int m_saved;
};

}  // namespace

void RegisterStringTable(std::span<const StringTableEntry> entries)
{
    // Declared before the lock and so destroyed after it, which restores errno last.
    ErrnoKeeper keeper;
    StringTable& table = Table();
    std::unique_lock lock(table.mutex);
    // A repeated id takes the later text.
    for (const StringTableEntry& entry : entries)
        table.texts[entry.id] = entry.text ? entry.text : "";
}

std::string LoadStringResource(unsigned int id)
{
    ErrnoKeeper keeper;
    StringTable& table = Table();
    std::shared_lock lock(table.mutex);
    const auto found = table.texts.find(id);
    return found == table.texts.end() ? std::string() : found->second;
}

std::u16string LoadCStringResource(unsigned int id)
{
    ErrnoKeeper keeper;
    return Utf8ToCString(LoadStringResource(id));
}

}  // namespace utils

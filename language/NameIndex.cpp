/*
 * Provides the hash, the comparison and the slot storage behind a table that finds list positions
 * by name, where Hash and Equal fold ASCII letters alike so that equal names meet in one probe
 * chain.
 */
#include "language/NameIndex.h"

#include <algorithm>

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

std::uint32_t NameIndex::Hash(std::string_view text)
{
    // FNV-1a over the upper-cased bytes, so that names equal ignoring case collide.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(UpperAscii(c));
        hash *= 1099511628211ULL;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool NameIndex::Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

void NameIndex::Reset()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
    m_covered = 0;
    m_stale = false;
}

void NameIndex::Reserve()
{
    // Keeps at least half the slots empty, so a probe always ends. With 16 slots the eighth name
    // still fits (2 * 8 <= 16); the ninth needs 18 and doubles the table to 32.
    if (2 * (m_used + 1) <= m_slots.size())
        return;
    // Starting at 16 and doubling keeps the size a power of two, which the mask needs.
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * m_slots.size()));
    old.swap(m_slots);
    // Every stored name is distinct: the stored hashes place them again.
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.index < 0)
            continue;
        std::size_t s = slot.hash & mask;
        while (m_slots[s].index >= 0)
            s = (s + 1) & mask;
        m_slots[s] = slot;
    }
}

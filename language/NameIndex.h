#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/PointerArray.h"
#include "utils/StringUtils.h"

// Shorter lists are scanned: an index would cost more than it saves.
inline constexpr std::size_t NameIndexMinSize = 16;

// The first position of each name (ignoring ASCII case) in a list of named
// records, kept with the list. Appends are added on the next lookup; any other
// change of the list drops it. Renaming a record that is already in a list
// must be announced with the list's touch(). A lookup updates the index, so
// one parse result is searched from one thread at a time (as its reference
// count is changed).
class NameIndex final : public qor_utils::pointer_array_companion {
public:
    // Brings the index up to date with the list and answers the position it
    // holds for name: -1 when none, or a position the caller must check.
    template <class T>
    int Find(const qor_utils::pointer_array<T>& records, const std::string& name)
    {
        return Find(records, records.modification_count(), records.rewrite_count(), name,
                    [](const T& record) -> const std::string& { return record.name; });
    }

    // The same over any list of pointers, whose names nameOf gives: the
    // caller counts the list's changes (modifications) and among them those
    // other than appends (rewrites).
    template <class List, class NameOf>
    int Find(const List& records, std::uint64_t modifications, std::uint64_t rewrites, const std::string& name,
             NameOf nameOf)
    {
        if (m_stale || m_rewrites != rewrites || m_covered > records.size())
            Reset();
        // A slot's record name; empty for a missing record (the caller checks answers).
        const auto nameAt = [&](std::int32_t i) -> std::string_view {
            const auto* record = records[static_cast<std::size_t>(i)];
            return record ? std::string_view(nameOf(*record)) : std::string_view();
        };
        const auto cover = [&] {
            for (std::size_t i = m_covered; i < records.size(); ++i)
                if (records[i])
                    Add(static_cast<std::int32_t>(i), nameAt);
            m_covered = records.size();
            m_modifications = modifications;
            m_rewrites = rewrites;
        };
        if (m_modifications != modifications || m_covered < records.size())
            cover();
        bool renamed = false;
        const int found = Lookup(name, nameAt, renamed);
        if (!renamed)
            return found;
        // A record on the way was renamed unannounced: answer as a fresh index would.
        Reset();
        cover();
        return Lookup(name, nameAt, renamed);
    }

    // Rebuilds on the next lookup.
    void MarkStale() { m_stale = true; }

private:
    // One slot per name: the names stay in the records, so an entry costs a
    // hash and a position instead of a copy of the name in a map node.
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t index = -1;  // -1: empty
    };

    static std::uint32_t Hash(std::string_view text);
    static bool Equal(std::string_view a, std::string_view b);

    void Reset();
    // Makes room for one more name (load at most one half).
    void Reserve();

    template <class NameAt>
    void Add(std::int32_t index, const NameAt& nameAt)
    {
        Reserve();
        const std::string_view name = nameAt(index);
        const std::uint32_t hash = Hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
            Slot& slot = m_slots[s];
            if (slot.index < 0) {
                slot = {hash, index};
                ++m_used;
                return;
            }
            if (slot.hash == hash && Equal(nameAt(slot.index), name))
                return;  // keeps the first position
        }
    }

    // Sets renamed when a slot of the name's hash holds a record whose name
    // no longer has the hash it was stored under.
    template <class NameAt>
    int Lookup(std::string_view name, const NameAt& nameAt, bool& renamed) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t hash = Hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
            const Slot& slot = m_slots[s];
            if (slot.index < 0)
                return -1;
            if (slot.hash != hash)
                continue;
            const std::string_view stored = nameAt(slot.index);
            if (Equal(stored, name))
                return slot.index;
            if (Hash(stored) != hash)
                renamed = true;
        }
    }

    std::vector<Slot> m_slots;  // open addressing, linear probing; size a power of two
    std::size_t m_used = 0;
    std::size_t m_covered = 0;
    std::uint64_t m_modifications = 0;
    std::uint64_t m_rewrites = 0;
    bool m_stale = false;
};

// Position of the first record whose name (nameOf) equals name ignoring case;
// -1 when none. An index's answer is checked: a record renamed or replaced in
// place without touch() makes the index stale and the list is scanned.
template <class List, class NameOf>
int FindIndexedNameNoCase(const List& records, const std::string& name, NameOf nameOf, NameIndex* index,
                          std::uint64_t modifications, std::uint64_t rewrites)
{
    auto scan = [&] {
        int position = 0;
        for (const auto* record : records) {
            if (record && utils::EqualsNoCase(nameOf(*record), name))
                return position;
            ++position;
        }
        return -1;
    };
    if (!index)
        return scan();
    const int found = index->Find(records, modifications, rewrites, name, nameOf);
    if (found < 0)
        return -1;
    const auto* record = static_cast<std::size_t>(found) < records.size() ? records[static_cast<std::size_t>(found)]
                                                                           : nullptr;
    if (record && utils::EqualsNoCase(nameOf(*record), name))
        return found;
    index->MarkStale();
    return scan();
}

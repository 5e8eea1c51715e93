#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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
        if (m_modifications != modifications || m_covered < records.size()) {
            for (std::size_t i = m_covered; i < records.size(); ++i)
                if (const auto* record = records[i])
                    Add(nameOf(*record), static_cast<int>(i));
            m_covered = records.size();
            m_modifications = modifications;
            m_rewrites = rewrites;
        }
        return Lookup(name);
    }

    // Rebuilds on the next lookup.
    void MarkStale() { m_stale = true; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    void Reset();
    void Add(const std::string& name, int index);
    int Lookup(const std::string& name) const;

    std::unordered_map<std::string, int, Hash, Equal> m_first;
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

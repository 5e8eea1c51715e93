#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vexdesk::modeltext {

// Dense ids for strings in the order they are first seen. Open addressing
// over one array of eight-byte slots: interning and finding allocate nothing
// per string, so large texts stay within a few cache-friendly arrays. The
// strings are not copied and must outlive the table.
class CStringIds {
public:
    explicit CStringIds(std::size_t expected = 0) { Rehash(SlotCountFor(expected)); }

    // The string's id; a new string takes the next one.
    int Intern(std::string_view text)
    {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        const std::size_t at = Probe(text, hash);
        if (m_slots[at].id != kEmpty)
            return static_cast<int>(m_slots[at].id);
        const auto id = static_cast<std::uint32_t>(m_strings.size());
        m_strings.push_back(text);
        m_slots[at] = Slot{id, Check(hash)};
        if (2 * m_strings.size() > m_slots.size())
            Rehash(2 * m_slots.size());
        return static_cast<int>(id);
    }

    // The string's id, -1 when it was never interned.
    int Find(std::string_view text) const
    {
        const std::size_t at = Probe(text, std::hash<std::string_view>{}(text));
        return m_slots[at].id == kEmpty ? -1 : static_cast<int>(m_slots[at].id);
    }

    std::size_t Size() const { return m_strings.size(); }

private:
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    // The upper hash bits spare most string comparisons.
    struct Slot {
        std::uint32_t id = kEmpty;
        std::uint32_t check = 0;
    };

    static std::uint32_t Check(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    static std::size_t SlotCountFor(std::size_t strings)
    {
        std::size_t size = 16;
        while (size < 2 * strings)
            size *= 2;
        return size;
    }

    // The slot holding the text, or the empty slot where it would go.
    std::size_t Probe(std::string_view text, std::size_t hash) const
    {
        const std::uint32_t check = Check(hash);
        std::size_t at = hash & (m_slots.size() - 1);
        while (m_slots[at].id != kEmpty && (m_slots[at].check != check || m_strings[m_slots[at].id] != text))
            at = (at + 1) & (m_slots.size() - 1);
        return at;
    }

    void Rehash(std::size_t size)
    {
        m_slots.assign(size, Slot{});
        for (std::size_t id = 0; id < m_strings.size(); ++id) {
            const std::size_t hash = std::hash<std::string_view>{}(m_strings[id]);
            std::size_t at = hash & (size - 1);
            while (m_slots[at].id != kEmpty)
                at = (at + 1) & (size - 1);
            m_slots[at] = Slot{static_cast<std::uint32_t>(id), Check(hash)};
        }
    }

    std::vector<std::string_view> m_strings;
    std::vector<Slot> m_slots;
};

}  // namespace vexdesk::modeltext

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "utils/SafeObject.h"

// Open-addressing hash tables keyed by text, shared by the caches and name
// sets. Each slot is empty, deleted or holds one singly allocated entry; a
// found entry is read through its slot index, which stays valid until the
// next Insert, Remove or Clear.

namespace utils {

// Sum of the key's bytes taken as signed 8-bit values.
std::int32_t HashString(const std::string& key);
// The same over the upper-cased bytes (only a to z change).
std::int32_t HashStringNoCase(const std::string& key);

namespace detail {

struct ExactKeys {
    static std::int32_t Hash(const std::string& key) { return HashString(key); }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

struct NoCaseKeys {
    static std::int32_t Hash(const std::string& key) { return HashStringNoCase(key); }
    static bool Equal(const std::string& a, const std::string& b);
};

// A value whose entry goes: reference-counted objects are handed to
// SafeDelete (their last holder may still keep them); other values are freed
// with the entry.
template <class T>
void ReleaseValue(T& value)
{
    if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_base_of_v<qor_utils::CSafeObject, Pointee>) {
            if (value)
                const_cast<Pointee*>(value)->SafeDelete();
        }
    }
}

// The probe start of a hash: times 7 in wrapping 32-bit arithmetic.
inline std::uint32_t ProbeStart(std::int32_t hash) { return static_cast<std::uint32_t>(hash) * 7u; }
inline std::uint32_t ProbeSlot(std::uint32_t start, std::uint32_t step, std::uint32_t size)
{
    return (start + 11u * step) % size;
}

// The size after growth; never a multiple of 11, so the probe steps of 11
// reach every slot.
std::uint32_t GrownSize(std::uint32_t size, double growthFactor);

template <class Entry, class Keys>
class HashTable {
public:
    HashTable() = default;
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable()
    {
        Clear();
    }

    // Slot index of the key's entry, -1 when absent.
    int Find(const std::string& key) const
    {
        if (m_size == 0)
            return -1;
        const std::uint32_t start = ProbeStart(Keys::Hash(key));
        // At most size steps: a table without an empty slot (all live or
        // deleted after many removals) must still answer.
        for (std::uint32_t step = 0; step < m_size; ++step) {
            const std::uint32_t slot = ProbeSlot(start, step, m_size);
            Entry* entry = m_slots[slot];
            if (entry == nullptr)
                return -1;
            if (entry != Deleted() && Keys::Equal(entry->key, key))
                return static_cast<int>(slot);
        }
        return -1;
    }

    // Removes the key's entry; false when it was absent.
    bool Remove(const std::string& key)
    {
        const int slot = Find(key);
        if (slot < 0)
            return false;
        Discard(m_slots[slot]);
        m_slots[slot] = Deleted();
        --m_count;
        return true;
    }

    // Every entry goes; the slots stay.
    void Clear()
    {
        for (std::uint32_t slot = 0; slot < m_size; ++slot) {
            if (IsLive(slot))
                Discard(m_slots[slot]);
            m_slots[slot] = nullptr;
        }
        m_count = 0;
    }

    int Count() const { return m_count; }
    unsigned Size() const { return m_size; }
    double LoadFactor() const { return m_loadFactor; }
    double GrowthFactor() const { return m_growthFactor; }
    bool IsLive(int slot) const { return IsLive(static_cast<std::uint32_t>(slot)); }
    // The entry of a live slot (key, and value for maps).
    Entry& At(int slot) { return *m_slots[slot]; }
    const Entry& At(int slot) const { return *m_slots[slot]; }

protected:
    // Stores the entry under its key, replacing (and discarding) the entry of
    // an equal key in the same slot. Answers the slot.
    int Store(std::unique_ptr<Entry> fresh)
    {
        if (static_cast<std::uint32_t>(m_count) + 1 > static_cast<std::uint32_t>(m_loadFactor * m_size))
            Grow();
        for (;;) {
            const int slot = Place(*fresh);
            if (slot >= 0) {
                if (IsLive(static_cast<std::uint32_t>(slot)))
                    Discard(m_slots[slot]);
                else
                    ++m_count;
                m_slots[slot] = fresh.release();
                return slot;
            }
            // The probe reached no free slot (possible only when its 32-bit
            // sum wraps): more room gives it one.
            Grow();
        }
    }

private:
    static Entry* Deleted() { return reinterpret_cast<Entry*>(std::uintptr_t{1}); }

    bool IsLive(std::uint32_t slot) const
    {
        return slot < m_size && m_slots[slot] != nullptr && m_slots[slot] != Deleted();
    }

    static void Discard(Entry* entry)
    {
        entry->Release();
        delete entry;
    }

    // The slot for the entry among the given slots: that of an equal key,
    // else the first deleted slot passed, else the empty slot that ended the
    // probe; -1 when the probe met none of them.
    static int Place(const Entry& entry, Entry* const* table, std::uint32_t size)
    {
        const std::uint32_t start = ProbeStart(Keys::Hash(entry.key));
        int firstDeleted = -1;
        for (std::uint32_t step = 0; step < size; ++step) {
            const std::uint32_t slot = ProbeSlot(start, step, size);
            Entry* current = table[slot];
            if (current == nullptr)
                return firstDeleted >= 0 ? firstDeleted : static_cast<int>(slot);
            if (current == Deleted()) {
                if (firstDeleted < 0)
                    firstDeleted = static_cast<int>(slot);
            } else if (Keys::Equal(current->key, entry.key)) {
                return static_cast<int>(slot);
            }
        }
        return firstDeleted;
    }

    int Place(const Entry& entry) const { return Place(entry, m_slots.get(), m_size); }

    void Grow()
    {
        std::uint32_t size = GrownSize(m_size, m_growthFactor);
        while (!Rebuild(size))
            size = GrownSize(size, m_growthFactor);
    }

    // Moves the live entries, in slot order, into new empty slots; false
    // (nothing changed) when one of them found no place.
    bool Rebuild(std::uint32_t size)
    {
        auto table = std::make_unique<Entry*[]>(size);
        int count = 0;
        for (std::uint32_t slot = 0; slot < m_size; ++slot) {
            if (!IsLive(slot))
                continue;
            const int target = Place(*m_slots[slot], table.get(), size);
            if (target < 0)
                return false;
            table[target] = m_slots[slot];
            ++count;
        }
        m_slots = std::move(table);
        m_size = size;
        m_count = count;
        return true;
    }

    std::unique_ptr<Entry*[]> m_slots;
    double m_loadFactor = 0.6;
    double m_growthFactor = 0.5;
    int m_count = 0;
    std::uint32_t m_size = 0;
};

template <class T>
struct MapEntry {
    std::string key;
    T value;
    void Release() { ReleaseValue(value); }
};

struct SetEntry {
    std::string key;
    void Release() {}
};

}  // namespace detail

// Keys compared ignoring case; a replacement keeps the letter case of the
// latest insertion. Reference-counted values are released through SafeDelete
// when their entry is replaced, removed or cleared.
template <class T>
class StringHashMap : public detail::HashTable<detail::MapEntry<T>, detail::NoCaseKeys> {
public:
    int Insert(const std::string& key, T value)
    {
        return this->Store(std::make_unique<detail::MapEntry<T>>(detail::MapEntry<T>{key, std::move(value)}));
    }
    const std::string& GetKey(int slot) const { return this->At(slot).key; }
    T& GetValue(int slot) { return this->At(slot).value; }
    const T& GetValue(int slot) const { return this->At(slot).value; }
};

// Exact keys: 'a' and 'A' are two entries.
class StringHashSet : public detail::HashTable<detail::SetEntry, detail::ExactKeys> {
public:
    int Insert(const std::string& key) { return Store(std::make_unique<detail::SetEntry>(detail::SetEntry{key})); }
    const std::string& GetKey(int slot) const { return At(slot).key; }
};

class StringHashSetNoCase : public detail::HashTable<detail::SetEntry, detail::NoCaseKeys> {
public:
    int Insert(const std::string& key) { return Store(std::make_unique<detail::SetEntry>(detail::SetEntry{key})); }
    const std::string& GetKey(int slot) const { return At(slot).key; }
};

}  // namespace utils

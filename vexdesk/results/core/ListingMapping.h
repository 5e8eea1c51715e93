#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexdesk {

// A listing file mapped read-only, never copied. Another program may cut the
// file short while it is mapped; reading a page past the new end then faults
// instead of returning bytes. Every read therefore goes through Read, which
// turns such a fault into false and marks the mapping stale.
class CListingMapping {
public:
    CListingMapping() = default;
    CListingMapping(const CListingMapping&) = delete;
    CListingMapping& operator=(const CListingMapping&) = delete;
    ~CListingMapping();

    // Maps the whole file. Only a regular, non-empty file is mapped (a FIFO
    // would block the open, an empty file cannot be mapped); false with the
    // reason otherwise.
    bool Open(const std::string& path, std::string& error);
    void Close();

    bool IsOpen() const noexcept { return m_data != nullptr; }
    std::uint64_t Size() const noexcept { return m_size; }
    // Copies length bytes from the offset; false (and stale) when the range
    // is outside the mapping or the file no longer backs it.
    bool Read(std::uint64_t offset, void* destination, std::size_t length) const;
    bool IsStale() const noexcept { return m_stale; }
    // The file's size or modification time differs from the mapped one, as a
    // file watcher would notice.
    bool ChangedOnDisk() const;

private:
    int m_fd = -1;
    const char* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::int64_t m_modifiedNs = 0;
    mutable bool m_stale = false;
};

// memcpy that survives a bus error of the source (a mapped file cut short):
// false then, with the destination partly written.
bool GuardedCopy(void* destination, const void* source, std::size_t length);

}  // namespace vexdesk

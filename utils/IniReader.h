#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace utils {

// Reads an INI file the way the private-profile functions do: section and key
// names match ignoring case, values lose their surrounding blanks and one
// pair of enclosing double quotes, lines starting with ';' are comments. The
// first of several equal keys in a section wins. A missing file reads as
// empty, and so does one that is no regular file or is larger than
// MaxFileBytes (a layout naming a pipe would hold the program at start).
class CIniReader {
public:
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{16} << 20;

    explicit CIniReader(const std::string& path);

    bool IsLoaded() const { return m_loaded; }

    // The value cut to bufferSize - 1 bytes, as a caller's buffer of that size
    // would hold it; the default (cut the same way) when the key is absent.
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          std::size_t bufferSize) const;
    // The decimal number at the start of the value (sign allowed), 0 when the
    // value holds none; the default when the key is absent.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    // Every key of the section with its value (cut as GetString cuts), in file
    // order; of equal keys only the first.
    std::vector<std::pair<std::string, std::string>> GetSection(const std::string& section,
                                                                std::size_t bufferSize) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    const Entry* Find(const std::string& section, const std::string& key) const;

    std::vector<Entry> m_entries;
    bool m_loaded = false;
};

}  // namespace utils

#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "utils/RegularFile.h"

namespace utils {

// Changes keys of an INI file in the form CIniReader reads: the first of equal
// keys of a section (names ignoring case) takes the new value, a missing key
// joins the first block of its section, a missing section goes to the end.
// Every other line stays as it was, and so do the file's line ends (LF for a
// new file) and its permission bits. Save replaces the file in one step, so a
// failed save leaves the old file whole; a file that cannot be read is never
// written over.
class CIniWriter {
public:
    explicit CIniWriter(std::string path);

    // False, changing nothing, for what one line cannot hold: an empty key,
    // a key with "=" or blanks around it or starting with "[" or ";", a
    // section with "]", and any line break. A value with blanks around it or
    // in double quotes is written quoted, so it reads back the same.
    bool SetString(const std::string& section, const std::string& key, const std::string& value);
    bool SetInt(const std::string& section, const std::string& key, int value);

    // Throws std::runtime_error naming the file and the reason when the file
    // could not be read at construction or cannot be written now.
    void Save() const;

    const std::string& Path() const noexcept { return m_path; }

private:
    struct Line {
        std::string text;
        // Lines a missing key adds after this one (the end of its section's
        // first block).
        std::vector<std::string> added;
    };
    void Parse(const std::string& text);
    // The index of the line after which a section's new keys go.
    std::size_t SectionEnd(const std::string& section);

    std::string m_path;
    FileCheck m_read;
    bool m_crlf = false;
    std::vector<Line> m_lines;
    struct KeyLine {
        std::size_t line;
        int added;  // -1: the line itself, else its added line of that index
    };
    // Lower-case "section\nkey" -> its line; lower-case "section" -> the last
    // key (else the header) of the section's first block.
    std::unordered_map<std::string, KeyLine> m_keys;
    std::unordered_map<std::string, std::size_t> m_sections;
};

}  // namespace utils

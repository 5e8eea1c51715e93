/*
 * Edits an INI file in memory and writes it back with its comments, blank lines and order kept.
 * The constructor parses the text into lines plus two indexes, one for keys and one for the place
 * where a section takes new keys. SetString changes a line through these indexes or hangs a new
 * one below an existing line, and nothing reaches the disk until Save. A file that could not be
 * read is reported by Save, not by the constructor.
 */
#include "utils/IniWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "utils/FileUtils.h"
#include "utils/IniReader.h"
#include "utils/StringUtils.h"

namespace utils {

namespace {

const char* const kIniWriterBlanks = " \t\r\n";

bool IniWriterHasBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string IniWriterKey(const std::string& section, const std::string& key)
{
    // The line break cannot occur inside either name, so section "ab" with key "c" and section "a"
    // with key "bc" get different ids.
    return ToLower(section) + '\n' + ToLower(key);
}

}  // namespace

CIniWriter::CIniWriter(std::string path) : m_path(std::move(path))
{
    std::string text;
    m_read = ReadRegularFile(m_path, CIniReader::MaxFileBytes, text);
    // A file that does not exist is no failure here: the writer starts empty. Other refusals stay
    // in m_read and make Save throw.
    if (!m_read && m_read.refusal == FileRefusal::CannotOpen && m_read.code == ENOENT)
        m_read = FileCheck();
    if (m_read)
        Parse(text);
}

void CIniWriter::Parse(const std::string& text)
{
    const std::size_t firstBreak = text.find('\n');
    // The first line break decides the line ends for the whole file, so a file with mixed ends is
    // saved with one kind.
    m_crlf = firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    std::string section;
    bool inFirstBlock = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        start = end + 1;
        const std::size_t index = m_lines.size();
        m_lines.push_back({raw, {}});
        const std::string line = Trim(raw, kIniWriterBlanks);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), kIniWriterBlanks);
            // emplace succeeds only for the first block of a name. Keys in a later block with the
            // same name are indexed but do not move the place for new keys.
            inFirstBlock = m_sections.emplace(ToLower(section), index).second;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // emplace keeps the first of equal keys, the one the reader would return. The -1 marks the
        // line's own text; 0 and up index its added list.
        m_keys.emplace(IniWriterKey(section, Trim(line.substr(0, equals), kIniWriterBlanks)), KeyLine{index, -1});
        if (inFirstBlock)
            m_sections[ToLower(section)] = index;
    }
}

// Gives the line below which new keys of the section go, appending a header when the section is
// missing. Lines are only appended to m_lines, not inserted, so the indexes already stored stay
// valid.
std::size_t CIniWriter::SectionEnd(const std::string& section)
{
    const auto found = m_sections.find(ToLower(section));
    if (found != m_sections.end())
        return found->second;
    m_lines.push_back({"[" + section + "]", {}});
    const std::size_t index = m_lines.size() - 1;
    m_sections.emplace(ToLower(section), index);
    return index;
}

bool CIniWriter::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    // Refuses names and values that would read back differently: a key "a=b" would be split at its
    // "=", and a line break would start another line. Nothing is changed in that case.
    if (section.empty() || key.empty() || IniWriterHasBreak(section) || IniWriterHasBreak(key) ||
        IniWriterHasBreak(value) || section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
        key[0] == '[' || key[0] == ';' || Trim(key, kIniWriterBlanks) != key ||
        Trim(section, kIniWriterBlanks) != section)
        return false;
    // The reader drops blanks around a value and one pair of quotes.
    const bool quote = value != Trim(value, kIniWriterBlanks) ||
                       (value.size() >= 2 && value.front() == '"' && value.back() == '"');
    // A value " x" is written with quotes to keep its blank, and one already in quotes gets a
    // second pair, of which the reader strips one.
    const std::string line = key + "=" + (quote ? "\"" + value + "\"" : value);
    const std::string id = IniWriterKey(section, key);
    const auto found = m_keys.find(id);
    if (found != m_keys.end()) {
        const KeyLine& at = found->second;
        std::string& stored =
            at.added < 0 ? m_lines[at.line].text : m_lines[at.line].added[static_cast<std::size_t>(at.added)];
        // The key keeps the spelling it has.
        const std::string storedKey = Trim(stored.substr(0, stored.find('=')), kIniWriterBlanks);
        // The tail starts at "=", as line begins with the key. Setting "width" to 7 over "Width =
        // 5" gives "Width=7".
        stored = storedKey + line.substr(key.size());
        return true;
    }
    const std::size_t end = SectionEnd(section);
    m_lines[end].added.push_back(line);
    // Indexing the new line lets a later call for the same key change it rather than add a second
    // one.
    m_keys.emplace(id, KeyLine{end, static_cast<int>(m_lines[end].added.size()) - 1});
    return true;
}

bool CIniWriter::SetInt(const std::string& section, const std::string& key, int value)
{
    return SetString(section, key, std::to_string(value));
}

void CIniWriter::Save() const
{
    if (!m_read)
        throw std::runtime_error(m_read.message);
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += eol;
        for (const std::string& added : line.added) {
            text += added;
            text += eol;
        }
    }
    std::string target = m_path;
    std::error_code error;
    // The rename would replace the link itself, so the file it leads to becomes the target.
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (!error)
            target = resolved.string();
    }
    struct stat status;
    // The replacement is a new file, so the old permission bits have to be handed over explicitly.
    const unsigned int mode = ::stat(target.c_str(), &status) == 0 ? static_cast<unsigned int>(status.st_mode & 07777)
                                                                    : NewFileMode();
    // The temporary name lies beside the target because a rename works only within one file
    // system.
    if (const int code = WriteFileAtomically(target, text, target + ".XXXXXX", 0, mode))
        ThrowWithSystemText(target + ": cannot be written: ", code);
}

}  // namespace utils

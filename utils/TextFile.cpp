/*
 * Holds a text in one malloc-family array and edits it in place, moving a set of marks along with
 * it. While the array exists, m_length stays below m_capacity and a NUL sits at m_length; without
 * an array both are 0. Growth goes through Reserve, which can move the array, so pointers from
 * GetData or At do not outlive an edit. Replace is Erase followed by Insert, these two shift the
 * marks, and ReplaceAll alternates Find with Replace. Load and Save pass the text through C
 * streams using the stored path and mode.
 */
#include "utils/TextFile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace utils {

namespace {

constexpr int CapacityStep = 1000;

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

class FileCloser {
public:
    explicit FileCloser(std::FILE* file) noexcept : m_file(file) {}
    ~FileCloser()
    {
        if (m_file)
            std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    std::FILE* Get() const noexcept { return m_file; }
    bool Close() noexcept
    {
        // Emptying the member first keeps the destructor from closing the same stream twice.
        std::FILE* file = std::exchange(m_file, nullptr);
        return !file || std::fclose(file) == 0;
    }

private:
    std::FILE* m_file;
};

}  // namespace

CTextFile::CTextFile()
{
    // The array must come from malloc because Reserve passes it to realloc and DetachData's caller
    // releases it with free.
    m_data = static_cast<char*>(std::malloc(CapacityStep));
    if (m_data) {
        m_capacity = CapacityStep;
        m_data[0] = '\0';
    }
}

CTextFile::CTextFile(const std::string& path, bool textMode)
{
    // The result is dropped here; IsValid tells afterwards whether the load worked.
    Load(path, textMode);
}

CTextFile::CTextFile(std::string_view text)
{
    const int length = static_cast<int>(text.size());
    m_data = static_cast<char*>(std::malloc(text.size() + 1));
    if (m_data) {
        std::memcpy(m_data, text.data(), text.size());
        m_data[length] = '\0';
        // The fit is exact: "abc" gives length 3 and capacity 4, and appending one character then
        // makes Reserve grow the array to 1000.
        m_capacity = length + 1;
        m_length = length;
    }
}

CTextFile::~CTextFile()
{
    std::free(m_data);
}

// The source ends with no array and zero counts, a state from which Reserve can allocate again.
CTextFile::CTextFile(CTextFile&& other) noexcept
    : m_capacity(std::exchange(other.m_capacity, 0)),
      m_textMode(other.m_textMode),
      m_marks(std::move(other.m_marks)),
      m_length(std::exchange(other.m_length, 0)),
      m_path(std::move(other.m_path)),
      m_data(std::exchange(other.m_data, nullptr))
{
}

CTextFile& CTextFile::operator=(CTextFile&& other) noexcept
{
    // Without this test a self-move would free the text it is about to take over.
    if (this != &other) {
        std::free(m_data);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_textMode = other.m_textMode;
        m_marks = std::move(other.m_marks);
        m_length = std::exchange(other.m_length, 0);
        m_path = std::move(other.m_path);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

bool CTextFile::SetPath(const std::string& path, bool textMode)
{
    m_path = path;
    m_textMode = textMode;
    return true;
}

// Path, mode and marks survive; only the text goes.
void CTextFile::FreeData()
{
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
}

bool CTextFile::Load(const std::string& path, bool textMode)
{
    m_path = path;
    m_textMode = textMode;

    FileCloser file(std::fopen(path.c_str(), "rb"));
    struct stat status;
    long size = -1;
    // A folder opens here but holds no text.
    if (file.Get() && ::fstat(::fileno(file.Get()), &status) == 0 && !S_ISDIR(status.st_mode) &&
        std::fseek(file.Get(), 0, SEEK_END) == 0)
        size = std::ftell(file.Get());
    // The size is still -1 when opening or measuring failed, and the short circuit then keeps a
    // null file away from fseek. The extra character is for the NUL.
    if (size < 0 || size >= INT_MAX || std::fseek(file.Get(), 0, SEEK_SET) != 0 || !Reserve(static_cast<int>(size) + 1)) {
        FreeData();
        return false;
    }
    const std::size_t got = std::fread(m_data, 1, static_cast<std::size_t>(size), file.Get());
    if (std::ferror(file.Get())) {
        FreeData();
        return false;
    }
    // The count actually read decides the length, since the file may have become shorter after it
    // was measured.
    int length = static_cast<int>(got);
    if (textMode) {
        // The CR of CR LF is dropped as a text-mode read on Windows drops it.
        int kept = 0;
        // Compacts in place, which works because kept never passes i. "a\r\nb" shrinks from 4 to 3
        // characters, while a CR without a following LF stays.
        for (int i = 0; i < length; ++i) {
            if (m_data[i] == '\r' && i + 1 < length && m_data[i + 1] == '\n')
                continue;
            m_data[kept++] = m_data[i];
        }
        length = kept;
    }
    m_length = length;
    m_data[m_length] = '\0';
    return true;
}

bool CTextFile::Save() const
{
    if (m_path.empty())
        return true;
    // Lines end with LF on this system in either mode.
    FileCloser file(std::fopen(m_path.c_str(), m_textMode ? "w" : "wb"));
    if (!file.Get())
        return false;
    bool written = true;
    if (m_data && m_length > 0)
        written = std::fwrite(m_data, 1, static_cast<std::size_t>(m_length), file.Get()) ==
                  static_cast<std::size_t>(m_length);
    // Buffered bytes may reach the disk only at closing, so a failed close counts as a failed save
    // too.
    return file.Close() && written;
}

bool CTextFile::Reserve(int n)
{
    if (m_data && m_capacity >= n)
        return true;
    // Keeps the rounding below from overflowing int.
    if (n > INT_MAX - CapacityStep)
        return false;
    // Rounds up to whole steps: 1000 stays 1000, 1001 becomes 2000. A request of 0 gives 0 and is
    // raised to one step below.
    int capacity = (n + CapacityStep - 1) / CapacityStep * CapacityStep;
    if (capacity < CapacityStep)
        capacity = CapacityStep;
    // realloc keeps the old array when it fails, so the text stays intact.
    char* data = static_cast<char*>(std::realloc(m_data, static_cast<std::size_t>(capacity)));
    if (!data)
        return false;
    // A fresh array has indeterminate content, so it starts as an empty text.
    if (!m_data) {
        data[0] = '\0';
        m_length = 0;
    }
    m_data = data;
    m_capacity = capacity;
    return true;
}

void CTextFile::Clear()
{
    m_length = 0;
    if (Reserve(1))
        m_data[0] = '\0';
}

// Characters gained by growing are indeterminate until the caller writes them. Marks keep their
// positions, even when the text shrinks.
bool CTextFile::Resize(int n)
{
    // Room for the terminator the caller writes after the n characters.
    if (n < 0 || n == INT_MAX || !Reserve(n + 1))
        return false;
    m_length = n;
    m_data[n] = '\0';
    return true;
}

char* CTextFile::DetachData()
{
    char* data = std::exchange(m_data, nullptr);
    m_capacity = 0;
    m_length = 0;
    return data;
}

bool CTextFile::Insert(int position, std::string_view text)
{
    // The size limit keeps m_length + n + 1 within int.
    if (position < 0 || position > m_length || text.size() > static_cast<std::size_t>(INT_MAX - 1 - m_length))
        return false;
    const int n = static_cast<int>(text.size());
    // The text may lie inside this buffer, which Reserve can move.
    std::string copy;
    if (m_data && text.data() >= m_data && text.data() < m_data + m_capacity) {
        copy.assign(text);
        text = copy;
    }
    if (!Reserve(m_length + n + 1))
        return false;
    // Marks move only after Reserve has succeeded, so a failure leaves them matching the unchanged
    // text.
    for (Mark& mark : m_marks) {
        if (mark.position > position || (mark.position == position && (mark.flags & MarkFollowsInsertion)))
            mark.position += n;
    }
    std::memmove(m_data + position + n, m_data + position, static_cast<std::size_t>(m_length - position));
    std::memcpy(m_data + position, text.data(), text.size());
    m_length += n;
    m_data[m_length] = '\0';
    return true;
}

bool CTextFile::Append(std::string_view text)
{
    return Insert(m_length, text);
}

bool CTextFile::Erase(int from, int to)
{
    if (!m_data || to < from || from < 0 || to > m_length)
        return false;
    const int n = to - from;
    for (Mark& mark : m_marks) {
        if (mark.position > to)
            mark.position -= n;
        else if (mark.position > from)
            mark.position = from;
    }
    // The extra character carries the NUL along.
    std::memmove(m_data + from, m_data + to, static_cast<std::size_t>(m_length - to) + 1);
    m_length -= n;
    return true;
}

// Marks pass through both steps. With Replace(2, 5, "xy"), a mark at 7 goes to 4 and then 6; one
// at 4 falls to 2, and moves on to 4 only if it has MarkFollowsInsertion.
bool CTextFile::Replace(int from, int to, std::string_view text)
{
    // The text may lie in the part that Erase removes.
    std::string copy;
    if (m_data && text.data() >= m_data && text.data() < m_data + m_capacity) {
        copy.assign(text);
        text = copy;
    }
    return Erase(from, to) && Insert(from, text);
}

int CTextFile::Find(std::string_view pattern, bool matchCase, int start, char commentChar) const
{
    if (!m_data || pattern.empty())
        return -1;
    const int patternLength = static_cast<int>(pattern.size());
    int position = start < 0 ? 0 : start;
    int matchStart = position;
    int matched = 0;
    while (position < m_length) {
        if (commentChar != '\0' && m_data[position] == commentChar) {
            while (position < m_length && m_data[position] != '\n')
                ++position;
            if (position >= m_length)
                break;
        }
        const char c = m_data[position];
        const char p = pattern[static_cast<std::size_t>(matched)];
        if (matchCase ? c == p : Upper(c) == Upper(p)) {
            if (matched == 0)
                matchStart = position;
            ++position;
            if (++matched == patternLength)
                return matchStart;
        } else {
            // After a partial match the search resumes one past its start, so overlapping
            // beginnings are found: "aab" in "aaab" fails at 0 and matches at 1.
            position = matched > 0 ? matchStart + 1 : position + 1;
            matched = 0;
        }
    }
    return -1;
}

bool CTextFile::ReplaceAll(std::string_view pattern, std::string_view replacement, bool matchCase, int start)
{
    int position = start;
    int found;
    while ((found = Find(pattern, matchCase, position, '\0')) >= 0) {
        if (!Replace(found, found + static_cast<int>(pattern.size()), replacement))
            return false;
        // Continuing behind the new text lets "a" become "aa" without looping forever.
        position = found + static_cast<int>(replacement.size());
    }
    return true;
}

int CTextFile::GetMark(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_marks.size())
        return -1;
    return m_marks[static_cast<std::size_t>(index)].position;
}

void CTextFile::SetMark(int index, int position, int flags)
{
    if (index < 0)
        return;
    // Shrinks as well as grows, so several marks must be set in ascending index order; setting
    // index 1 last leaves two.
    m_marks.resize(static_cast<std::size_t>(index) + 1, Mark{0, 0});
    m_marks[static_cast<std::size_t>(index)] = Mark{position, flags};
}

}  // namespace utils

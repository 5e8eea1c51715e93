#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The whole text of a file as one NUL-terminated character array that grows
// in steps of 1000 characters, with marks: positions that follow insertions
// and deletions. Failures answer false or leave a buffer without text.
class CTextFile {
public:
    struct Mark {
        int position;
        int flags;
    };
    // A mark with this flag also moves when text is inserted exactly at it.
    static constexpr int MarkFollowsInsertion = 1;

    // Empty text with room for 1000 characters.
    CTextFile();
    // Loads the file; a failed load leaves a buffer without text.
    CTextFile(const std::string& path, bool textMode);
    // A copy of the text, with room for exactly that text and its NUL.
    explicit CTextFile(std::string_view text);
    ~CTextFile();

    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;
    CTextFile(CTextFile&& other) noexcept;
    CTextFile& operator=(CTextFile&& other) noexcept;

    // Remembers where Save writes; always true.
    bool SetPath(const std::string& path, bool textMode);
    const std::string& GetPath() const { return m_path; }

    bool IsValid() const { return m_data != nullptr; }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    const char* GetData() const { return m_data; }
    char* GetData() { return m_data; }
    char* At(int position) { return m_data + position; }
    const char* At(int position) const { return m_data + position; }
    char CharAt(int position) const { return m_data[position]; }

    // Text mode drops the CR of every CR LF, so lengths and offsets are the
    // same whichever system wrote the file. False when the file cannot be
    // read; the buffer then holds no text.
    bool Load(const std::string& path, bool textMode);
    // True without writing when no path is set; false when the file cannot be
    // written completely.
    bool Save() const;

    // Room for at least n characters, the capacity rounded up to a multiple
    // of 1000. False when memory runs out; the text is then unchanged.
    bool Reserve(int n);
    // Length 0 with room for the NUL.
    void Clear();
    // Sets the length to n with room for n characters and the NUL; the
    // caller writes both.
    bool Resize(int n);
    // The caller frees the array with free(); the buffer holds no text after.
    char* DetachData();

    // Marks after the position (at it, with MarkFollowsInsertion) move by the
    // text's length. False for a position outside the text or when memory
    // runs out; nothing changes then.
    bool Insert(int position, std::string_view text);
    bool Append(std::string_view text);
    // Deletes [from, to). Marks inside (from, to] move to from, marks after
    // move back. False for to < from, a range outside the text or no text.
    bool Erase(int from, int to);
    bool Replace(int from, int to, std::string_view text);

    // Position of the first match at or after start, -1 when none. Text from
    // the comment character (0: none) to the end of its line is skipped.
    int Find(std::string_view pattern, bool matchCase, int start = 0, char commentChar = 0) const;
    // Replaces every match from start; a replacement is not searched again.
    // False when a replacement fails.
    bool ReplaceAll(std::string_view pattern, std::string_view replacement, bool matchCase, int start = 0);

    // -1 for an index without a mark.
    int GetMark(int index) const;
    // Keeps marks 0 .. index (new ones at {0, 0}) and drops the rest.
    void SetMark(int index, int position, int flags);
    int GetMarkCount() const { return static_cast<int>(m_marks.size()); }

private:
    void FreeData();

    int m_capacity = 0;
    bool m_textMode = true;
    std::vector<Mark> m_marks;
    int m_length = 0;
    std::string m_path;
    char* m_data = nullptr;
};

}  // namespace utils

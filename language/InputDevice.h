#pragma once

#include <cstdint>
#include <string>

#include "language/TextPosition.h"

// Text source of the scanner. Characters are bytes (0-255); offsets are byte
// offsets into the text.
class IInputDevice {
public:
    virtual ~IInputDevice() = default;

    // The byte at an offset; -1 outside the text.
    virtual int CharAt(int position) const = 0;
    // The byte at the read position, advancing it; -1 at the end (the read
    // position then stays at the end).
    virtual int NextChar() = 0;
    // Offset of the byte that NextChar returns next.
    virtual int GetPosition() const = 0;
    // Copies the bytes of [range.from, range.to), at most maximum of them and
    // clipped to the text, into destination; writes no terminator. Returns
    // the number copied.
    virtual int CopyRange(char* destination, const TextPosition& range, int maximum) const = 0;
    virtual int GetLength() const = 0;
    virtual std::string GetName() const = 0;
    virtual int64_t GetTime() const = 0;

    // Exactly the bytes of the range (clipped to the text).
    std::string CopyText(const TextPosition& range) const;
};

class CMemoryInputDevice : public IInputDevice {
public:
    // A time of 0 with a non-empty name takes the modification time of the
    // file of that name (-1 when the file has no readable status).
    CMemoryInputDevice(std::string text, const char* name = nullptr, int64_t time = 0);

    int CharAt(int position) const override;
    int NextChar() override;
    int GetPosition() const override;
    int CopyRange(char* destination, const TextPosition& range, int maximum) const override;
    int GetLength() const override;
    std::string GetName() const override;
    int64_t GetTime() const override;

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    int32_t m_position = 0;
    std::string m_name;
    int64_t m_time = 0;
};

/*
 * Serves text held in memory as bytes, either by offset or through a read position that NextChar
 * alone moves. Ranges are clipped to the text before they are copied, so a caller may pass
 * positions beyond its end.
 */
#include "language/InputDevice.h"

#include <algorithm>

#include "utils/FileUtils.h"

std::string IInputDevice::CopyText(const TextPosition& range) const
{
    const int length = GetLength();
    const int from = std::clamp<int>(range.from, 0, length);
    // The lower bound is from, so a reversed range gives an empty string, not a negative size: in
    // 5 bytes, 3 to 1 becomes 3 to 3.
    const int to = std::clamp<int>(range.to, from, length);
    std::string result(static_cast<size_t>(to - from), '\0');
    const int copied = CopyRange(result.data(), TextPosition(from, to, range.line, range.column), to - from);
    // Drops the filler bytes if the device delivered fewer than requested.
    result.resize(static_cast<size_t>(copied));
    return result;
}

CMemoryInputDevice::CMemoryInputDevice(std::string text, const char* name, int64_t time)
    : m_text(std::move(text)), m_name(name ? name : ""), m_time(time)
{
    if (m_time == 0 && !m_name.empty())
        m_time = utils::GetFileModificationTime(m_name);
}

int CMemoryInputDevice::CharAt(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_text.size())
        return -1;
    // Without the cast a byte such as 0xFF could turn into -1 where char is signed and look like
    // the end of the text.
    return static_cast<unsigned char>(m_text[static_cast<size_t>(position)]);
}

int CMemoryInputDevice::NextChar()
{
    if (static_cast<size_t>(m_position) >= m_text.size())
        return -1;
    return static_cast<unsigned char>(m_text[static_cast<size_t>(m_position++)]);
}

int CMemoryInputDevice::GetPosition() const
{
    return m_position;
}

int CMemoryInputDevice::CopyRange(char* destination, const TextPosition& range, int maximum) const
{
    if (destination == nullptr || maximum <= 0)
        return 0;
    const int length = GetLength();
    const int from = std::clamp<int>(range.from, 0, length);
    const int to = std::clamp<int>(range.to, from, length);
    const int count = std::min(to - from, maximum);
    std::copy_n(m_text.data() + from, count, destination);
    return count;
}

int CMemoryInputDevice::GetLength() const
{
    return static_cast<int>(m_text.size());
}

std::string CMemoryInputDevice::GetName() const
{
    return m_name;
}

int64_t CMemoryInputDevice::GetTime() const
{
    return m_time;
}

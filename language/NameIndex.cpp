#include "language/NameIndex.h"

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

std::size_t NameIndex::Hash::operator()(std::string_view text) const
{
    // FNV-1a over the upper-cased bytes, so that names equal ignoring case collide.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(UpperAscii(c));
        hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}

bool NameIndex::Equal::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

void NameIndex::Reset()
{
    m_first.clear();
    m_covered = 0;
    m_stale = false;
}

void NameIndex::Add(const std::string& name, int index)
{
    m_first.try_emplace(name, index);
}

int NameIndex::Lookup(const std::string& name) const
{
    const auto found = m_first.find(std::string_view(name));
    return found == m_first.end() ? -1 : found->second;
}

/*
 * Reads a symbol library's text into symbol objects, writes them back and finds them by name.
 * Loading reads the whole file into memory, parses it block by block, and only then judges the
 * text, since one of the checks depends on whether a symbol came out. Lookups go through a
 * case-insensitive index attached to the symbol array, filled on demand and kept in step by the
 * array's modification count.
 */
#include "diagram/Library.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <iterator>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "utils/RegularFile.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

// Must fold case exactly as NoCaseEqual does: names that compare equal have to hash alike, or a
// lookup misses them. Only ASCII letters are folded; bytes from 128 up count as they are.
struct NoCaseHash {
    using is_transparent = void;
    // Taking a view, together with is_transparent, lets find() work without building a
    // std::string.
    std::size_t operator()(std::string_view text) const noexcept
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : text) {
            const unsigned char byte = static_cast<unsigned char>(c);
            // Lower case goes to upper by subtracting 32: 'a' (97) hashes as 'A' (65).
            hash = (hash ^ (byte >= 'a' && byte <= 'z' ? byte - 32 : byte)) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const unsigned char x = static_cast<unsigned char>(a[i]);
            const unsigned char y = static_cast<unsigned char>(b[i]);
            if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y))
                return false;
        }
        return true;
    }
};

// The symbols by name, the first in file order for each. Dropped by the array
// on every change but an append, which is indexed on the next lookup.
struct SymbolIndex final : qor_utils::pointer_array_companion {
    // The keys are copies of the names, so a symbol's new name is not seen until the index is
    // rebuilt.
    std::unordered_map<std::string, CDSymbol*, NoCaseHash, NoCaseEqual> byName;
    // Array positions below this are already in byName.
    std::size_t indexed = 0;
    std::uint64_t modifications = ~std::uint64_t(0);
};

// Whether a line has the tokens its keyword needs: a last line without its
// line end that has not was cut short.
bool IsWholeLibraryLine(const std::string& line)
{
    // An odd number of quotes means the line stops inside a quoted text.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0)
        return false;
    std::vector<std::string> tokens;
    utils::SplitString(tokens, line, ' ');
    if (tokens.empty())
        return true;
    static const char* const named[] = {"symbol", "component", "shortcut", "type", "morvex", "desc", "dimension",
                                        nullptr};
    const std::string& keyword = tokens[0];
    if (utils::FindInList(keyword, named) >= 0)
        return tokens.size() == 2;
    if (keyword == "border")
        return tokens.size() == 5;
    if (keyword == "hotspot")
        return tokens.size() == 3;
    // A pin line may have more than six tokens, so only the minimum is tested.
    if (keyword == "pin")
        return tokens.size() >= 6;
    return CreateDrawingPrimitive(tokens) != nullptr;
}

}  // namespace

std::string CheckLibraryEnd(std::string_view text)
{
    if (text.empty() || text.ends_with('\n'))
        return {};
    CLibraryLineReader reader(text);
    std::string line;
    int number = 0;
    while (reader.Next(line))
        ++number;
    if (IsWholeLibraryLine(line))
        return {};
    return "the file ends early at line " + std::to_string(number);
}

CDLibrary::CDLibrary(std::string name, const std::string& path) : m_name(std::move(name)) { Load(path); }

void CDLibrary::Load(const std::string& path)
{
    m_path = path;
    // Cleared before reading, so a failed load does not show the findings of an earlier one.
    m_readProblem.clear();
    m_cutShort = false;
    std::string text;
    const utils::FileCheck check = utils::ReadRegularFile(path, MaxFileBytes, text);
    m_loadError = check.message;
    if (!check)
        return;
    ReadSymbols(text);
    // A null character takes precedence over a cut last line, so IsCutShort stays false for such a
    // file.
    if (text.find('\0') != std::string::npos) {
        m_readProblem = path + ": not a symbol library file";
    } else if (std::string end = CheckLibraryEnd(text); !end.empty()) {
        m_readProblem = path + ": " + end;
        m_cutShort = true;
    }
    else if (m_symbols.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
        m_readProblem = path + ": not a symbol library file";
}

void CDLibrary::ReadSymbols(std::istream& in)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ReadSymbols(text);
}

void CDLibrary::ReadSymbols(std::string_view text)
{
    CLibraryLineReader reader(text);
    for (;;) {
        auto* symbol = new CDSymbol(m_name);
        symbol->Read(reader);
        // An invalid symbol ends the loop only at the end of the text; elsewhere just that block
        // is dropped. A valid last block takes one more round to stop.
        if (!symbol->IsValid()) {
            delete symbol;
            if (reader.AtEnd())
                break;
            continue;
        }
        m_symbols.push_back(symbol);
    }
}

std::ostream& CDLibrary::WriteSymbols(std::ostream& out) const
{
    for (const CDSymbol* symbol : m_symbols)
        symbol->Write(out);
    return out;
}

CDSymbol* CDLibrary::FindSymbol(std::string_view name) const
{
    SymbolIndex& index = m_symbols.companion<SymbolIndex>();
    if (index.modifications != m_symbols.modification_count()) {
        // Resumes where the last lookup stopped: with 3 symbols indexed and one appended, only
        // position 3 is visited. try_emplace keeps the existing entry, so the earliest of equal
        // names wins.
        for (; index.indexed < m_symbols.size(); ++index.indexed)
            if (CDSymbol* symbol = m_symbols[index.indexed])
                index.byName.try_emplace(symbol->GetName(), symbol);
        index.modifications = m_symbols.modification_count();
    }
    const auto it = index.byName.find(name);
    return it == index.byName.end() ? nullptr : it->second;
}

}  // namespace diagram

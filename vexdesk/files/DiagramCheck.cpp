/*
 * Tells whether the diagram beside a text still produces that text. Both forms of
 * CheckDiagramState return an empty string when there is no diagram file; they differ in who
 * parses the text and meet in DiagramCheckExisting. That function loads the drawing, lets the
 * generator work on a copy of the text and compares the outcome with the original.
 * CKeptLibrarySymbols can supply the symbols for the load.
 */
#include "vexdesk/files/DiagramCheck.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "diagram/Diagram.h"
#include "diagram/Library.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/text/TextViewCommands.h"

namespace vexdesk::files {

CKeptLibrarySymbols::CKeptLibrarySymbols(FindLibrary find) : m_find(std::move(find)) {}

// Gives back the one reference held for each library found; null entries have none.
CKeptLibrarySymbols::~CKeptLibrarySymbols()
{
    for (auto& [key, library] : m_libraries)
        if (library)
            library->Release();
}

diagram::CDSymbol* CKeptLibrarySymbols::FindLibrarySymbol(const std::string& library, const std::string& symbol,
                                                          const std::string& folder)
{
    // The line break keeps name and folder apart, so two different pairs do not run together into
    // one key. The folder's case is kept.
    const std::string key = utils::ToLower(library) + '\n' + folder;
    auto found = m_libraries.find(key);
    if (found == m_libraries.end())
        found = m_libraries.emplace(key, m_find ? m_find(library, folder) : nullptr).first;
    if (!found->second)
        return nullptr;
    diagram::CDSymbol* result = found->second->FindSymbol(symbol);
    // The caller gets a reference of its own, apart from those this object gives back at its end.
    if (result)
        result->AddRef();
    return result;
}

bool SameIgnoringLineEnds(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // The CR of a CR LF is skipped, so "a\r\nb" equals "a\nb". A CR without an LF after it is
        // compared like any other character.
        if (a[i] == '\r' && i + 1 < a.size() && a[i + 1] == '\n')
            ++i;
        if (b[j] == '\r' && j + 1 < b.size() && b[j + 1] == '\n')
            ++j;
        if (a[i] != b[j])
            return false;
        ++i;
        ++j;
    }
    // Both must be used up: a text that merely begins with the other is different.
    return i == a.size() && j == b.size();
}

std::string DiagramPathOf(const std::string& textPath)
{
    return std::filesystem::path(textPath).replace_extension("dia").string();
}

namespace {

// The state of a diagram known to exist.
std::string DiagramCheckExisting(const std::string& diagramPath, const std::string& text, CSystemInfo* parsed,
                                 diagram::ILibrarySymbols& symbols)
{
    diagram::CDDiagram drawing;
    try {
        drawing.LoadFile(diagramPath, symbols, nullptr);
    } catch (const std::runtime_error&) {
        return "Out-of-date";
    }
    // Starts from the current text, which the generator then edits in place with the help of the
    // parse.
    utils::CTextFile generated(text);
    modeltext::GenerateModelText(drawing, nullptr, diagramPath, generated, parsed);
    const std::string_view result(generated.GetData(), static_cast<std::size_t>(generated.GetLength()));
    return SameIgnoringLineEnds(result, text) ? "OK" : "Out-of-date";
}

}  // namespace

std::string CheckDiagramState(const std::string& textPath, const std::string& text, diagram::ILibrarySymbols& symbols)
{
    const std::string diagramPath = DiagramPathOf(textPath);
    if (!utils::FileExists(diagramPath))
        return {};
    // Parsed here from this very text: a parse of the file counts positions
    // without the CRs of CR LF, and the in-place edits would land off by one
    // per line.
    CSystemInfo* info = nullptr;
    qor_utils::CSafeObject* owner = nullptr;
    // A problem's system belongs to the problem, so the whole problem is what gets released; a
    // submodel's system is released itself.
    if (HasProblemExtension(textPath)) {
        CProblemInfo* problem = ParseProblemText(text, textPath.c_str());
        owner = problem;
        info = problem ? problem->system : nullptr;
    } else {
        const std::string name = utils::GetBaseName(textPath);
        info = ParseSystemText(text, textPath.c_str(), name.c_str());
        owner = info;
    }
    // Frees the parse on every way out, after the check has used it.
    const std::unique_ptr<qor_utils::CSafeObject, void (*)(qor_utils::CSafeObject*)> release(
        owner, [](qor_utils::CSafeObject* object) {
            if (object)
                object->SafeDelete();
        });
    return DiagramCheckExisting(diagramPath, text, info, symbols);
}

// The parse stays the caller's and is not released here.
std::string CheckDiagramState(const std::string& textPath, const std::string& text, CSystemInfo* parsed,
                              diagram::ILibrarySymbols& symbols)
{
    const std::string diagramPath = DiagramPathOf(textPath);
    if (!utils::FileExists(diagramPath))
        return {};
    return DiagramCheckExisting(diagramPath, text, parsed, symbols);
}

}  // namespace vexdesk::files

#pragma once

// What the generator's tests share: diagrams read from lines of the diagram
// format with the small library beside the tests, and texts parsed as the
// generator gets them.

#include <memory>
#include <string>

#include "utils/StringUtils.h"

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace generator_test {

// A diagram path in the folder of the test library; the file itself is
// never read or written.
inline std::string DiagramPath(const std::string& name)
{
    return std::string(MORVEX_TEST_DATA_DIR) + "/" + name;
}

// The parse of a problem or submodel text, released with the holder.
class ParsedText {
public:
    ParsedText(const std::string& text, bool submodel)
    {
        if (submodel) {
            m_system = ParseSystemText(text, nullptr, nullptr);
            m_owner = m_system;
        } else {
            m_problem = ParseProblemText(text, nullptr);
            m_owner = m_problem;
            m_system = m_problem ? m_problem->system : nullptr;
        }
    }
    ~ParsedText()
    {
        if (m_owner)
            m_owner->SafeDelete();
    }
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;
    CSystemInfo* System() const { return m_system; }

private:
    qor_utils::CSafeObject* m_owner = nullptr;
    CProblemInfo* m_problem = nullptr;
    CSystemInfo* m_system = nullptr;
};

// The text generated from the diagram lines into the existing text.
inline std::string GenerateFrom(const std::string& diagramLines, const std::string& existing, bool submodel,
                                const std::string& diagramName = "gen.dia")
{
    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram drawing;
    const std::string path = DiagramPath(diagramName);
    drawing.Read(diagramLines, path, libraries, nullptr);
    ParsedText parsed(existing, submodel);
    utils::CTextFile text(existing);
    vexdesk::modeltext::GenerateModelText(drawing, nullptr, path, text, parsed.System());
    return std::string(text.GetData(), static_cast<std::size_t>(text.GetLength()));
}

// CR LF line ends for the lines of a golden text written with "\n".
inline std::string Crlf(const std::string& lines) { return utils::ReplaceAll(lines, "\n", "\r\n"); }

}  // namespace generator_test

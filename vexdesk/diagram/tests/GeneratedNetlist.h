#pragma once

// The nets of a drawing as the problem text generated from it tells them:
// the drawing is written out, read back fresh, its text generated and read
// by the language's parser. Which terminals of which statements share a
// node is told apart from the node numbers the drawing gave, which an edit
// may shuffle; named nodes (labels, ground) keep their names. An oracle for
// the editing tests that shares no code with diagram::PinNets, which the
// editor's own check of the nets relies on.

#include <map>
#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"

namespace vexdesk_test {

struct GeneratedNetlist {
    // One line per terminal of every statement, in text order: the
    // statement's name, the terminal's number, the first terminal of its
    // node ("net 3") and a name the node bears that is not a number.
    std::vector<std::string> terminals;
    // The generated text, to show with a failure.
    std::string text;

    friend bool operator==(const GeneratedNetlist& a, const GeneratedNetlist& b)
    {
        return a.terminals == b.terminals;
    }
};

// The netlist of a drawing given as the text of its file at the path.
inline GeneratedNetlist NetlistOfText(const std::string& drawingText, const std::string& path)
{
    GeneratedNetlist netlist;
    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram fresh;
    fresh.Read(drawingText, path, libraries, nullptr);
    utils::CTextFile buffer{std::string_view()};
    vexdesk::modeltext::GenerateModelText(fresh, nullptr, path, buffer, nullptr);
    netlist.text.assign(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
    CProblemInfo* problem = ParseProblemText(netlist.text, nullptr);
    if (!problem || !problem->system) {
        netlist.terminals.push_back("no parse");
        if (problem)
            problem->SafeDelete();
        return netlist;
    }
    const CSystemInfo& system = *problem->system;
    std::map<std::string, std::size_t> firstOfNode;
    const auto add = [&](const std::string& statement, std::size_t terminal, const std::string& node) {
        const std::string key = utils::ToUpper(node);
        const std::size_t first = firstOfNode.try_emplace(key, netlist.terminals.size()).first->second;
        const bool numbered = !node.empty() && node.find_first_not_of("0123456789") == std::string::npos && node != "0";
        netlist.terminals.push_back(statement + "." + std::to_string(terminal) + " net " + std::to_string(first) +
                                    (numbered ? std::string() : " " + key));
    };
    for (const SymbolRef& ref : system.declarationOrder) {
        if (const ElementRecord* element = system.GetElement(ref)) {
            if (element->inSeries) {
                netlist.terminals.push_back(element->name + " in series with " +
                                            system.GetSymbolName(element->seriesElement.ref, false, "?"));
                continue;
            }
            add(element->name, 1, system.GetSymbolName(element->firstTerminal.ref, false, "?"));
            add(element->name, 2, system.GetSymbolName(element->secondTerminal.ref, false, "0"));
        } else if (const InstanceRecord* instance = system.GetSubmodelInstance(ref)) {
            for (std::size_t i = 0; i < instance->connections.size(); ++i)
                add(instance->name, i + 1, system.GetSymbolName(instance->connections[i].ref, false, "?"));
        } else if (const BlockRecord* block = system.GetBlock(ref)) {
            // Inputs stand in the expression as written: compared as text.
            add(block->name, 1, system.GetSymbolName(block->output.ref, false, "?"));
            netlist.terminals.push_back(block->name + " = " + block->expression.text);
        }
    }
    problem->SafeDelete();
    return netlist;
}

inline GeneratedNetlist NetlistOf(const diagram::CDDiagram& drawing, const std::string& path)
{
    return NetlistOfText(drawing.WriteText(), path);
}

inline std::string Lines(const GeneratedNetlist& netlist)
{
    std::string text;
    for (const std::string& line : netlist.terminals)
        text += line + "\n";
    return text;
}

}  // namespace vexdesk_test

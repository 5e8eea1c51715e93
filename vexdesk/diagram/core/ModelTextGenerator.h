#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagram/Selectable.h"

class CSystemInfo;
struct SymbolRef;

namespace diagram {
class CDDiagram;
}

namespace utils {
class CTextFile;
}

// The modelling-language text of a diagram: written fresh (header,
// statements, end line) or merged into the text it was drawn for, so that
// everything the user wrote there besides the parts' statements survives.

namespace vexdesk::modeltext {

// A statement a part of a diagram stands for: an element, a submodel
// instance, a block other than an equation, or a delay or sample-and-hold
// block (which the parse keeps in lists of their own).
bool IsPartStatementKind(const CSystemInfo& info, const SymbolRef& ref);

// One part's statement while the output order is worked out.
struct StatementRecord {
    std::string statement;
    std::string name;
    // Indexes of the records of the same run this one refers to.
    std::vector<std::size_t> dependencies;
    bool submodel = false;
};

// Fills each record's dependencies with the records its value names (after
// its first '=', or '/' for a submodel instance), in the order of the names
// ignoring case; a name of two records means the later one.
void LinkStatementDependencies(std::vector<StatementRecord>& records);

// Depth-first post-order by record order: every record after those it
// depends on, except along a cycle; each record exactly once. noCycle tells
// whether there was none.
std::vector<std::size_t> SortStatementsByDependency(const std::vector<StatementRecord>& records, bool* noCycle);

// Empties the buffer and writes the head of a text: a submodel's when name
// is not empty (its title comment, the name in upper case, the poles or
// "X;"), a problem's otherwise; with the end line also "EO@;" or "*END;".
void WriteTextHeader(utils::CTextFile& text, bool withEndLine, const std::string& name, const std::string& title,
                     const std::string& poles);

// The names of the parts that would write a statement but are no name of the
// language (a letter or '_', then letters, digits and '_'), each once, in
// part order: a statement with such a name would make a text that does not
// parse. Names still to be numbered ("R??") are not among them.
std::vector<std::string> InvalidPartNames(const diagram::CDDiagram& diagram);

// The parts that stand for an element, a block or a submodel but write no
// statement (their symbol was found nowhere, their submodel does not bind,
// their name is used twice), each as its name, ": " and why, in part order:
// a text generated now would leave them out. Call after the connectivity
// and the binding are up to date (after GenerateModelText).
std::vector<std::string> LeftOutParts(const diagram::CDDiagram& diagram);

// The labels and ports whose net the connectivity named otherwise (a marker
// "The node has been already named as ..." frames them): the drawing joins
// two nets that the user named apart. Each as "label e on net b" (both
// names quoted), in label order. Call after the connectivity is up to date
// (after GenerateModelText).
std::vector<std::string> NamingConflicts(const diagram::CDDiagram& diagram);

// The pins of parts that stand for an element, a block or a submodel that
// no other pin shares a net with and whose net no label names, each as
// "pin b of C1", in part and pin order: a run would leave them hanging. Call after the connectivity is
// up to date (after GenerateModelText).
std::vector<std::string> UnconnectedPins(const diagram::CDDiagram& diagram);

// Comment lines that tell where each node the drawing numbered lies: the
// pins of the parts on it (": node 3 - pin a of R2, pin b of C1"), one line
// a node in numeric order, each ended by CR LF. A run's listing repeats its
// text, so that a message naming V.3 can be read against the drawing. Call
// after the connectivity is up to date (after GenerateModelText).
std::string NumberedNodeLegend(const diagram::CDDiagram& diagram);

// Gives each node the drawing numbered, in the parse of its text, the pins on
// it as its description, as a description after "*END;" would: the lists the
// user picks variables from show "V.3" with where it lies in the drawing. A
// description the text gives itself comes first and wins. Call after the
// connectivity is up to date (after GenerateModelText).
void DescribeNumberedNodes(const diagram::CDDiagram& diagram, CSystemInfo& system);

// Writes the diagram's text into the buffer, which holds the text that info
// was parsed from: merged in place when the parse has no fatal error, fresh
// otherwise; a fresh problem text keeps the analysis sections of the old one
// (from its first "*" section after the system section on). Numbers placeholder names, rebuilds the connectivity, binds
// submodel poles and may rename a node of a part in series.
void GenerateModelText(diagram::CDDiagram& diagram, diagram::Selection* selection, const std::string& documentPath,
                       utils::CTextFile& text, CSystemInfo* info);

// The edits of an in-place update in terms of the text that was parsed.
struct StatementEdit {
    int start = 0;
    int end = 0;
    // An erase also takes the blanks, ':' comment and line feed after end.
    bool erase = false;
    std::string replacement;
};

struct TextEditPlan {
    // In text order, not overlapping.
    std::vector<StatementEdit> statements;
    // New statements, at the end of the statements.
    int insertPosition = 0;
    std::string insertText;
    // The pole list's range (start -1: none).
    int poleStart = -1;
    int poleEnd = -1;
    std::string poleText;
    // The title's range, or where the title goes when titleStart is -1.
    int titleStart = -1;
    int titleEnd = -1;
    int titleInsertPosition = 0;
    std::string titleText;
};

// The text the plan makes of the original, built in one forward pass: the
// same text as its edits applied to one buffer from the last statement to
// the first, then the insertion at the moving end mark, the poles and the
// title. positionAfterInsert receives where the end mark ends up.
std::string AssembleEditedText(std::string_view original, TextEditPlan plan, int* positionAfterInsert);

}  // namespace vexdesk::modeltext

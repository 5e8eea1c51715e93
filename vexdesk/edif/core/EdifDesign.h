#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagram/PartInstance.h"
#include "language/TextPosition.h"
#include "utils/TextFile.h"
#include "vexdesk/edif/core/NodeNames.h"

namespace vexdesk::edif {

class CEdifAnalyser;

// The first of several entries of a name, looked up ignoring case.
class CNoCaseFirstIndex {
public:
    // Keeps an earlier entry of the same name.
    void Add(const std::string& name, std::size_t index);
    // The index of the name's first entry; -1 when none.
    long Find(const std::string& name) const;

private:
    std::unordered_map<std::string, std::size_t> m_first;  // upper-cased name
};

// A replacement of [from, to) of a text.
struct EdifTextEdit {
    int from = 0;
    int to = 0;
    std::string text;
};

// The text the edits (in text order, not overlapping) make of the original,
// built in one pass, with the marks moved as the buffer moves them when the
// edits are made one by one: a mark inside or at the ends of an edited range
// ends before its new text, or after it when it follows insertions.
std::string ApplyEdifTextEdits(std::string_view original, const std::vector<EdifTextEdit>& edits,
                               std::vector<utils::CTextFile::Mark>& marks);

// A statement of the text being updated that the import may own.
struct ExistingStatement {
    std::string name;
    int kind = 0;  // SymbolKind of the parser: an element, a block or a submodel instance
    std::string parameters;  // submodel instances: their parameter assignments as written
    TextPosition position;
};

// One netlist cell or the whole flat design: its poles, its parts with their
// pin nodes, and the writing of its modelling-language text.
class EdifDesign {
public:
    explicit EdifDesign(std::string name = {}) : name(std::move(name)) {}

    // Appends a part; the reference holds until the next append.
    diagram::PartInstance& AddPart(diagram::PartInstance part);
    // Parts are changed in place or appended, never removed: the name index
    // only catches up with appends.
    std::vector<diagram::PartInstance>& Parts() { return m_parts; }
    const std::vector<diagram::PartInstance>& Parts() const { return m_parts; }
    // The first part of that name ignoring case; null when none.
    diagram::PartInstance* FindPart(const std::string& instanceName);

    // Ties the pin of the first part of that name (ignoring case) to the
    // node; a part or pin not found is ignored.
    void Connect(const std::string& instanceName, const std::string& nodeName, const std::string& pinName);
    // The node of a net of this design (CNodeNamer); a net made distinct is
    // reported as a warning through the analyser.
    std::string NodeOfNet(const std::string& netName, diagram::IPartImporter& importer);

    // Writes the design into out: fresh, or, with update set, into the text
    // out holds (parsed under existingPath) keeping all the import does not
    // own. Leaves mark 0 where local submodels go and mark 1 after the
    // statements. True when the text was updated in place. keptMarks, given
    // as positions of the text before an update, come back where the text
    // they stood at has moved; they stay in out as its marks 2, 3, ... A
    // fresh write makes them -1.
    bool Write(utils::CTextFile& out, const std::string& existingPath, bool asSubmodel, bool fileHeader, bool update,
               CEdifAnalyser& analyser, const std::string& fileName, const std::string& title,
               std::vector<utils::CTextFile::Mark>* keptMarks = nullptr);

    // The parts in writing order: each after the parts its model names; a
    // cycle is reported once (3271) and its parts still written.
    void OrderParts(CEdifAnalyser& analyser);
    // The statements of the ordered parts not yet written, at mark 1.
    void AppendStatements(utils::CTextFile& out, CEdifAnalyser& analyser);
    const std::vector<std::size_t>& OrderedParts() const { return m_ordered; }
    // Finds the parts added since the last call by name from now on, which
    // the first Connect does by itself; tick is called for each (may be
    // empty), so that a reader can tell its progress meanwhile.
    void IndexParts(const std::function<void()>& tick = {});

    std::string name;
    std::vector<std::string> poles;
    bool written = false;
    std::vector<ExistingStatement> existingStatements;

private:
    // False when the text gives no statement block to update.
    bool UpdateInPlace(utils::CTextFile& out, const std::string& existingPath, bool asSubmodel, bool fileHeader,
                       CEdifAnalyser& analyser, const std::string& fileName, const std::string& title,
                       const std::vector<utils::CTextFile::Mark>* keptMarks);
    std::string HeaderName(bool fileHeader, const std::string& fileName) const;
    // The first part of the name not yet written, marked written; null when
    // none. UpdateInPlace indexes the parts first.
    diagram::PartInstance* TakeUnplacedPart(const std::string& partName);
    // The part's statement; a part without a statement form is reported.
    std::string StatementOf(const diagram::PartInstance& part, CEdifAnalyser& analyser);

    struct NameCursor {
        std::vector<std::size_t> indexes;
        std::size_t next = 0;
    };

    std::vector<diagram::PartInstance> m_parts;
    // Parts whose statement an update has written in place.
    std::vector<bool> m_placed;
    std::vector<std::size_t> m_ordered;
    CNoCaseFirstIndex m_partIndex;
    std::size_t m_indexedParts = 0;
    CNodeNamer m_nodes;
    std::unordered_map<std::string, NameCursor> m_unplacedByName;  // upper-cased name
};

// ": FILE " header of a generated text, dated with the local time.
std::string MakeFileHeader(const std::string& fileName, std::time_t now);
std::string MakeSubmodelHeader(const std::string& name, const std::string& title, const std::vector<std::string>& poles);
// One statement of the part, by the group of its type; ";" alone for a type
// that has no statement form.
std::string MakeStatementText(const diagram::PartInstance& part);
bool IsElementType(const std::string& type);
bool IsBlockType(const std::string& type);
// Where the "DEFMAC" before a local submodel's name starts, blanks between;
// -1 when the name is not preceded by one.
int FindDefmacStart(std::string_view text, int nameStart);

// Message ids of the writer and the node naming.
inline constexpr unsigned int IDS_EDIF_CYCLIC_REFERENCES = 3271;
inline constexpr unsigned int IDS_EDIF_NET_RENAMED = 3301;
inline constexpr unsigned int IDS_EDIF_PART_WITHOUT_STATEMENT = 3302;

}  // namespace vexdesk::edif

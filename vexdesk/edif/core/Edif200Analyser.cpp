/*
 * Reads a hierarchical EDIF 2 0 0 netlist and writes it as a system with submodels. Cells of
 * external libraries only supply pins for parts, while cells of the design's own libraries are
 * kept in m_designCells with parts and nets of their own. After reading, WriteDesign makes the
 * last design cell the main system and the other cells submodels. Submodels already in the
 * document are rewritten in place, and the rest are inserted in front of the system's statements.
 * Buffer marks carry the positions from one of these steps to the next.
 */
#include "vexdesk/edif/core/Edif200Analyser.h"

#include <filesystem>
#include <unordered_set>

#include "language/ParseResults.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace vexdesk::edif {

namespace {

// A local submodel of the document that a design cell rewrites: the cell and
// the buffer marks at the start of its "DEFMAC" and at its end.
struct Edif200LocalBlock {
    EdifDesign* cell = nullptr;
    // Indexes of marks in the text buffer, not text positions; the positions are asked for after
    // the system has been written.
    int startMark = 0;
    int endMark = 0;
};

// A buffer without data gives a null pointer, which must not reach the string constructor; the
// empty literal with length 0 stands in for it.
std::string Edif200TextOf(const utils::CTextFile& buffer)
{
    return std::string(buffer.GetData() ? buffer.GetData() : "", static_cast<std::size_t>(buffer.GetLength()));
}

}  // namespace

CEdif200Analyser::CEdif200Analyser(IInputDevice& device, IEdifImportContext& context) : CEdifAnalyser(device, context)
{
}

void CEdif200Analyser::Run()
{
    BeginRun();
    ReadSubForms({{kwEdifVersion, [this] { CheckVersion(2, 0, 0); }},
                  {kwStatus, [this] { ReadStatus(); }},
                  {kwExternal, [this] { ReadLibrary(true); }},
                  {kwLibrary, [this] { ReadLibrary(false); }}});
    EndRun();
    WriteDesign();
}

// Accepts a plain identifier or a rename form: both R1 and (rename R1 "R-1") give R1. Anything
// else is reported and gives an empty name, which the callers have to expect.
std::string CEdif200Analyser::ReadName()
{
    EdifScanner& scanner = Scanner();
    if (scanner.GetKind() == tkIdentifier)
        return TakeIdentifier();
    if (scanner.GetKind() != tkOpen) {
        ReportError(IDS_EDIF_IDENTIFIER_EXPECTED);
        return {};
    }
    scanner.Accept(tkOpen);
    std::string name;
    // The keyword is consumed by the test itself; the identifier is looked at only if the keyword
    // was there.
    if (scanner.Accept(kwRename) && scanner.GetKind() == tkIdentifier)
        name = TakeIdentifier();
    else
        ReportError(IDS_EDIF_IDENTIFIER_EXPECTED);
    // The text after the identifier (the original spelling), or the rest of
    // a form that is no rename, is not the name.
    SkipList();
    scanner.Accept(tkClose);
    return name;
}

std::string CEdif200Analyser::ReadViewRef()
{
    Scanner().Accept(kwViewRef);
    ReadName();
    // The view's own name was dropped above. What counts is the cell: (viewRef v (cellRef RES))
    // gives RES.
    return ReadNamedSubForm(kwCellRef);
}

// Returns the name inside the sub-form with this keyword. If the form is absent the result is
// empty, and ReadPortRef relies on that; if it is repeated, the last one counts.
std::string CEdif200Analyser::ReadNamedSubForm(int keyword)
{
    std::string name;
    ReadSubForms({{keyword, [this, keyword, &name] {
                       Scanner().Accept(keyword);
                       name = ReadName();
                   }}});
    return name;
}

// Reads the whole form whatever its name, so the scanner ends up past its content, but passes on
// the text only for VALUE or PARTVALUE in upper or lower case.
std::string CEdif200Analyser::ReadProperty()
{
    Scanner().Accept(kwProperty);
    const std::string name = ReadName();
    std::string text;
    ReadSubForms({{kwString, [this, &text] {
                       Scanner().Accept(kwString);
                       text = TakeText();
                   }}});
    return utils::EqualsNoCase(name, "VALUE") || utils::EqualsNoCase(name, "PARTVALUE") ? text : std::string();
}

void CEdif200Analyser::ReadStatus()
{
    Scanner().Accept(kwStatus);
    // A 1 1 0 netlist names its version here.
    ReadSubForms({{kwEdifVersion, [this] { CheckVersion(2, 0, 0); }},
                  {kwComment, [this] {
                       Scanner().Accept(kwComment);
                       std::string text = TakeText();
                       // Only the first comment becomes the title. The flag is separate from the
                       // text, so an empty first comment uses up the chance too.
                       if (!m_titleRead) {
                           m_titleRead = true;
                           SetTitle(std::move(text));
                       }
                   }}});
}

void CEdif200Analyser::ReadLibrary(bool external)
{
    Scanner().Accept(external ? kwExternal : kwLibrary);
    ReadName();
    // This choice decides a cell's later use: cells in Cells() are looked up for their poles, and
    // those in m_designCells are also written out.
    ReadSubForms({{kwCell, [this, external] { ReadCell(external ? Cells() : m_designCells); }}});
}

void CEdif200Analyser::ReadCell(CEdifCellList& list)
{
    Scanner().Accept(kwCell);
    EdifDesign& cell = list.Add(ReadName());
    ReadSubForms({{kwView, [this, &cell] { ReadView(cell); }}});
    // Nets belong to their cell here, so once its views are read no later form can tie its pins,
    // and the floating ones can be dealt with at once.
    for (diagram::PartInstance& part : cell.Parts()) {
        Tick();
        part.ConnectFloatingPins(*this);
    }
}

void CEdif200Analyser::ReadView(EdifDesign& cell)
{
    Scanner().Accept(kwView);
    ReadName();
    ReadSubForms({{kwInterface, [this, &cell] { ReadInterface(cell); }},
                  {kwContents, [this, &cell] { ReadContents(cell); }}});
}

void CEdif200Analyser::ReadInterface(EdifDesign& cell)
{
    Scanner().Accept(kwInterface);
    ReadSubForms({{kwPort, [this, &cell] {
                       Scanner().Accept(kwPort);
                       cell.poles.push_back(ReadName());
                   }}});
}

void CEdif200Analyser::ReadContents(EdifDesign& cell)
{
    Scanner().Accept(kwContents);
    ReadSubForms({{kwInstance, [this, &cell] { ReadInstance(cell); }}, {kwNet, [this, &cell] { ReadNet(cell); }}});
}

void CEdif200Analyser::ReadInstance(EdifDesign& cell)
{
    Scanner().Accept(kwInstance);
    CountInstance();
    const std::string name = ReadName();
    std::string value = "?";
    std::string cellName;
    ReadSubForms({{kwViewRef, [this, &cellName] { cellName = ReadViewRef(); }},
                  {kwProperty, [this, &value] { value = ReadProperty(); }}});

    if (name.find('?') != std::string::npos)
        ReportError(IDS_EDIF_NOT_ANNOTATED).Arg(name);
    // Design cells are searched first, so one of them hides an external cell of the same name. A
    // part of the design cell AMP gets the mapping "#AMP", without a question to ResolvePartType.
    const EdifDesign* referenced = m_designCells.Find(cellName);
    PartMapping mapping;
    if (referenced) {
        mapping.mapping = "#" + referenced->name;
    } else {
        referenced = Cells().Find(cellName);
        if (!referenced) {
            // A missing library would affect many instances, so it is reported once for the run.
            // Each instance concerned is still left out.
            if (!m_reportedNoLibrary) {
                m_reportedNoLibrary = true;
                ReportError(IDS_EDIF_NO_LIBRARY);
            }
            return;
        }
        mapping = ResolvePartType(cellName);
    }
    if (value == "?" && !m_reportedNoValues) {
        m_reportedNoValues = true;
        ReportError(IDS_EDIF_NO_VALUES);
        return;
    }
    // The poles are copied: the part may be an instance of its own cell.
    const std::vector<std::string> poles = referenced->poles;
    cell.AddPart(diagram::PartInstance(name, mapping.mapping, value))
        .BindModel(*this, poles, mapping.description, mapping.folder, mapping.newSubmodel);
}

void CEdif200Analyser::ReadNet(EdifDesign& cell)
{
    Scanner().Accept(kwNet);
    const std::string net = ReadName();
    // A net without a name ties nothing: its pins are reported as floating.
    const std::string node = net.empty() ? std::string() : cell.NodeOfNet(net, *this);
    // The node is passed down by reference through both levels, so every port reference in the net
    // is tied to the same one.
    ReadSubForms({{kwJoined, [this, &cell, &node] {
                       Scanner().Accept(kwJoined);
                       ReadSubForms({{kwPortRef, [this, &cell, &node] { ReadPortRef(cell, node); }}});
                   }}});
}

void CEdif200Analyser::ReadPortRef(EdifDesign& cell, const std::string& node)
{
    Scanner().Accept(kwPortRef);
    const std::string pin = ReadName();
    const std::string instance = ReadNamedSubForm(kwInstanceRef);
    // Without an instance the port is the cell's own: nothing to tie.
    if (!instance.empty() && !node.empty()) {
        // Indexed first, so that Connect can find the instance by name among the parts of this
        // cell.
        cell.IndexParts([this] { Tick(); });
        cell.Connect(instance, node, pin);
    }
}

void CEdif200Analyser::WriteDesign()
{
    IEdifImportContext& context = Context();
    const std::string path = context.GetDocumentPath();
    utils::CTextFile out(context.GetDocumentText());
    // Without a design cell there is nothing to write; the buffer is finished with the document's
    // text as it came.
    if (m_designCells.Size() == 0) {
        Finish(out, false);
        return;
    }
    std::size_t parts = 0;
    for (EdifDesign& cell : m_designCells.Cells())
        parts += cell.Parts().size();
    BeginWriting(parts);
    CSystemInfo* system = GetSystem();
    // Warnings do not stop the update here; errors or a missing system do.
    const bool update = system && system->GetErrorCount() == 0;
    const bool asSubmodel = context.IsSubmodelDocument();
    // The last cell read is taken as the top of the design. The loops below leave it out, since it
    // is written as the system itself.
    EdifDesign& last = m_designCells.Cells().back();

    // The local submodels that cells rewrite, found in the text before the
    // system is written; marks keep their ranges while the text moves.
    std::vector<Edif200LocalBlock> blocks;
    std::vector<utils::CTextFile::Mark> marks;
    if (update) {
        const std::string original = Edif200TextOf(out);
        std::unordered_set<const EdifDesign*> taken;
        // Records without a usable range in the text are passed over, as positions are used to cut
        // the text further on.
        for (const LocalSubmodelRecord* local : system->localSubmodelDeclarations) {
            if (!local || !local->position.IsValid() || local->position.to > static_cast<int>(original.size()))
                continue;
            EdifDesign* cell = m_designCells.Find(local->name);
            const int start = FindDefmacStart(original, local->position.from);
            // The set is asked last, so a cell counts as taken only when the other tests have
            // passed. If two declarations match one cell, only the first is rewritten.
            if (!cell || cell == &last || start < 0 || !taken.insert(cell).second)
                continue;
            // Marks 0 and 1 are in use by the buffer itself, so the first block gets marks 2 and 3
            // and the second 4 and 5. The pairs must be pushed in the same order as the blocks.
            const int index = static_cast<int>(marks.size()) + 2;
            blocks.push_back({cell, index, index + 1});
            // The start follows text put right at it, the end stays in front.
            marks.push_back({start, utils::CTextFile::MarkFollowsInsertion});
            marks.push_back({local->position.to, 0});
        }
    }
    const bool updated = last.Write(out, path, asSubmodel, true, update, *this,
                                    std::filesystem::path(path).filename().string(), GetTitle(), &marks);

    // Every block rewritten, then the text rebuilt once.
    std::vector<EdifTextEdit> edits;
    // If the system was not updated, the marks are not used, and the cells go out as new blocks
    // further down.
    if (updated) {
        for (const Edif200LocalBlock& block : blocks) {
            const int start = out.GetMark(block.startMark);
            const int end = out.GetMark(block.endMark);
            const int previousEnd = edits.empty() ? 0 : edits.back().to;
            // Edits must be in rising order without overlap. The block must also hold at least the
            // six letters of DEFMAC and end inside the text. A negative start fails the first
            // test, as previousEnd is at least 0.
            if (start < previousEnd || end < start + 6 || end > out.GetLength())
                continue;
            // The cell is written into the part after the word DEFMAC: a block from 100 to 180
            // gives the 74 characters from 106 on. The keyword is put back when the edit is
            // stored.
            utils::CTextFile local(std::string_view(out.GetData() + start + 6, static_cast<std::size_t>(end - start - 6)));
            block.cell->Write(local, path, true, false, true, *this, std::string(), std::string());
            // Positions refer to the text before any of these edits. This works because the buffer
            // stays unchanged until all of them are applied together.
            edits.push_back({start, end, "DEFMAC " + Edif200TextOf(local)});
        }
    }
    if (!edits.empty()) {
        // Replacing the whole text would leave marks 0 and 1 without their places, so they are
        // shifted along with the edits and set again afterwards. Mark 0 is needed below for the
        // insertion.
        std::vector<utils::CTextFile::Mark> kept = {{out.GetMark(0), 0},
                                                    {out.GetMark(1), utils::CTextFile::MarkFollowsInsertion}};
        const std::string text = ApplyEdifTextEdits(Edif200TextOf(out), edits, kept);
        out.Clear();
        out.Append(text);
        out.SetMark(0, kept[0].position, kept[0].flags);
        out.SetMark(1, kept[1].position, kept[1].flags);
    }
    // The new blocks go in front of the system's statements, each in front
    // of those read before it; one insertion keeps the cost linear.
    std::vector<std::string> written;
    for (EdifDesign& cell : m_designCells.Cells()) {
        // The last cell is already in the text as the system, and a cell flagged as written must
        // not appear twice.
        if (&cell == &last || cell.written)
            continue;
        utils::CTextFile local;
        cell.Write(local, path, true, false, false, *this, std::string(), std::string());
        written.push_back("DEFMAC " + Edif200TextOf(local));
    }
    std::string fresh;
    // Going backwards puts later cells first: with A and B read before the last cell, the text
    // holds B, then A, then the system's statements.
    for (auto block = written.rbegin(); block != written.rend(); ++block)
        fresh += *block;
    // A negative position means there is no mark to insert at, and the new blocks are then not
    // inserted.
    const int at = out.GetMark(0);
    if (!fresh.empty() && at >= 0)
        out.Insert(at, fresh);
    Finish(out, updated);
}

}  // namespace vexdesk::edif

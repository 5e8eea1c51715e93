/*
 * Reads a flat EDIF 1 1 0 netlist form by form and writes its parts and nets as one problem text.
 * Run hands ReadSubForms a table of keywords and handlers, and the handlers go down through
 * library, cell and view in the same way. Cell interfaces fill the pin lists in Cells(), while
 * instances and nets of all cells gather in m_main. An instance finds its cell by name, so the
 * cell must have been read before it. Pins left over are treated after reading, and then the
 * design is written.
 */
#include "vexdesk/edif/core/Edif110Analyser.h"

#include <filesystem>

#include "language/ParseResults.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace vexdesk::edif {

namespace {

constexpr const char* Edif110Blanks = " \t\r\n";

}  // namespace

CEdif110Analyser::CEdif110Analyser(IInputDevice& device, IEdifImportContext& context) : CEdifAnalyser(device, context)
{
}

void CEdif110Analyser::Run()
{
    BeginRun();
    // A version form outside the status is how a 2 0 0 netlist starts.
    ReadSubForms({{kwEdifVersion, [this] { CheckVersion(1, 1, 0); }},
                  {kwStatus, [this] { ReadStatus(); }},
                  {kwLibrary, [this] { ReadLibrary(); }}});
    EndRun();
    // Once every net is read: a pin tied by a net that follows its library
    // form is not floating.
    for (diagram::PartInstance& part : m_main.Parts()) {
        Tick();
        part.ConnectFloatingPins(*this);
    }
    BeginWriting(m_main.Parts().size());

    const std::string path = Context().GetDocumentPath();
    utils::CTextFile out(Context().GetDocumentText());
    CSystemInfo* system = GetSystem();
    // Existing text is updated only when its system was found and has neither errors nor warnings;
    // a single warning already turns the update off.
    const bool update = system && system->GetErrorCount() + system->GetWarningCount() == 0;
    const bool updated = m_main.Write(out, path, false, true, update, *this,
                                      std::filesystem::path(path).filename().string(), GetTitle());
    Finish(out, updated);
}

void CEdif110Analyser::ReadStatus()
{
    Scanner().Accept(kwStatus);
    ReadSubForms({{kwEdifVersion, [this] { CheckVersion(1, 1, 0); }}});
}

void CEdif110Analyser::ReadLibrary()
{
    Scanner().Accept(kwLibrary);
    // Takes the library's name off the input; it is not used.
    TakeIdentifier();
    ReadSubForms({{kwComment, [this] { ReadLibraryComment(); }}, {kwCell, [this] { ReadCell(); }}});
}

void CEdif110Analyser::ReadLibraryComment()
{
    Scanner().Accept(kwComment);
    const std::string text = TakeText();
    // The five letters of the keyword are cut off, then the blanks round the rest: "TITLE
    // Amplifier" gives "Amplifier". If several such comments occur, the last one sets the title.
    if (utils::StartsWith(text, "TITLE"))
        SetTitle(utils::Trim(text.substr(5), Edif110Blanks));
}

void CEdif110Analyser::ReadCell()
{
    Scanner().Accept(kwCell);
    // The handlers hold this reference while the nested forms are read, so the cell must stay in
    // place until ReadSubForms returns.
    EdifDesign& cell = Cells().Add(TakeIdentifier());
    ReadSubForms({{kwView, [this, &cell] { ReadView(cell); }}});
}

void CEdif110Analyser::ReadView(EdifDesign& cell)
{
    Scanner().Accept(kwView);
    TakeIdentifier();
    TakeIdentifier();
    // The contents get no cell, unlike the interface: their instances and nets go into m_main.
    ReadSubForms({{kwInterface, [this, &cell] { ReadInterface(cell); }}, {kwContents, [this] { ReadContents(); }}});
}

void CEdif110Analyser::ReadInterface(EdifDesign& cell)
{
    Scanner().Accept(kwInterface);
    ReadSubForms({{kwDefine, [this, &cell] {
                       Scanner().Accept(kwDefine);
                       // The first two identifiers are passed over; the third names the port.
                       TakeIdentifier();
                       TakeIdentifier();
                       // A pole without a name would be a pin nothing can name.
                       std::string port = TakeIdentifier();
                       if (!port.empty())
                           cell.poles.push_back(std::move(port));
                   }}});
}

void CEdif110Analyser::ReadContents()
{
    Scanner().Accept(kwContents);
    ReadSubForms({{kwInstance, [this] { ReadInstance(); }}, {kwJoined, [this] { ReadJoined(); }}});
}

void CEdif110Analyser::ReadInstance()
{
    Scanner().Accept(kwInstance);
    CountInstance();
    // The order of the identifiers matters: the cell comes first, the second is passed over, and
    // the third is the instance's own name.
    const std::string cellName = TakeIdentifier();
    TakeIdentifier();
    const std::string name = TakeIdentifier();
    // Stays "?" when the instance has no property form. With several, the last one read counts.
    std::string value = "?";
    ReadSubForms({{kwProperty, [this, &value] {
                       Scanner().Accept(kwProperty);
                       TakeIdentifier();
                       TakeIdentifier();
                       value = utils::Trim(TakeText(), Edif110Blanks);
                   }}});

    // A name such as "R?" is reported, but the part is still added if its cell is known.
    if (name.find('?') != std::string::npos)
        ReportError(IDS_EDIF_NOT_ANNOTATED).Arg(name);
    const EdifDesign* cell = Cells().Find(cellName);
    if (!cell) {
        ReportError(IDS_EDIF_UNDEFINED_SYMBOL).Arg(cellName);
        // Without the cell there are no poles to bind, so the instance is left out of the design.
        return;
    }
    const PartMapping mapping = ResolvePartType(cellName);
    // The model is bound on the part that AddPart returns, with the poles in the order in which
    // the interface listed them.
    m_main.AddPart(diagram::PartInstance(name, mapping.mapping, value))
        .BindModel(*this, cell->poles, mapping.description, mapping.folder, mapping.newSubmodel);
}

void CEdif110Analyser::ReadJoined()
{
    Scanner().Accept(kwJoined);
    const std::string net = TakeIdentifier();
    // A net without a name ties nothing: its pins are reported as floating.
    const std::string node = net.empty() ? std::string() : m_main.NodeOfNet(net, *this);
    // The node is found once for the net and shared by all its pins through the captured
    // reference.
    ReadSubForms({{kwQualify, [this, &node] {
                       Scanner().Accept(kwQualify);
                       const std::string instance = TakeIdentifier();
                       const std::string pin = TakeIdentifier();
                       if (!node.empty()) {
                           // The parts are indexed before Connect has to find the instance by its
                           // name.
                           m_main.IndexParts([this] { Tick(); });
                           m_main.Connect(instance, node, pin);
                       }
                   }}});
}

}  // namespace vexdesk::edif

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
    ReadMapping();
    EdifScanner& scanner = Scanner();
    if (!scanner.Accept(tkOpen) || !scanner.Accept(kwEdif) || !scanner.Accept(tkIdentifier))
        throw edif_error(utils::LoadStringResource(IDS_EDIF_INVALID_NETLIST));
    ReadItems([this](int keyword) {
        if (keyword == kwStatus)
            ReadStatus();
        else if (keyword == kwLibrary)
            ReadLibrary();
        else
            SkipList();
    });
    scanner.Accept(tkClose);
    // Once every net is read: a pin tied by a net that follows its library
    // form is not floating.
    for (diagram::PartInstance& part : m_main.Parts())
        part.ConnectFloatingPins(*this);

    const std::string path = Context().GetDocumentPath();
    utils::CTextFile out(Context().GetDocumentText());
    CSystemInfo* system = GetSystem();
    const bool update = system && system->GetErrorCount() + system->GetWarningCount() == 0;
    const bool updated = m_main.Write(out, path, false, true, update, *this,
                                      std::filesystem::path(path).filename().string(), GetTitle());
    Finish(out, updated);
}

void CEdif110Analyser::ReadStatus()
{
    Scanner().Accept(kwStatus);
    ReadItems([this](int keyword) {
        if (keyword == kwEdifVersion)
            CheckVersion(1, 1, 0);
        else
            SkipList();
    });
}

void CEdif110Analyser::ReadLibrary()
{
    Scanner().Accept(kwLibrary);
    TakeIdentifier();
    ReadItems([this](int keyword) {
        if (keyword == kwComment)
            ReadLibraryComment();
        else if (keyword == kwCell)
            ReadCell();
        else
            SkipList();
    });
}

void CEdif110Analyser::ReadLibraryComment()
{
    Scanner().Accept(kwComment);
    const std::string text = TakeText();
    if (utils::StartsWith(text, "TITLE"))
        SetTitle(utils::Trim(text.substr(5), Edif110Blanks));
    SkipList();
}

void CEdif110Analyser::ReadCell()
{
    Scanner().Accept(kwCell);
    EdifDesign& cell = Cells().Add(TakeIdentifier());
    ReadItems([this, &cell](int keyword) {
        if (keyword == kwView)
            ReadView(cell);
        else
            SkipList();
    });
}

void CEdif110Analyser::ReadView(EdifDesign& cell)
{
    Scanner().Accept(kwView);
    TakeIdentifier();
    TakeIdentifier();
    ReadItems([this, &cell](int keyword) {
        if (keyword == kwInterface)
            ReadInterface(cell);
        else if (keyword == kwContents)
            ReadContents();
        else
            SkipList();
    });
}

void CEdif110Analyser::ReadInterface(EdifDesign& cell)
{
    Scanner().Accept(kwInterface);
    ReadItems([this, &cell](int keyword) {
        if (keyword != kwDefine) {
            SkipList();
            return;
        }
        Scanner().Accept(kwDefine);
        TakeIdentifier();
        TakeIdentifier();
        // A pole without a name would be a pin nothing can name.
        std::string port = TakeIdentifier();
        if (!port.empty())
            cell.poles.push_back(std::move(port));
        SkipList();
    });
}

void CEdif110Analyser::ReadContents()
{
    Scanner().Accept(kwContents);
    ReadItems([this](int keyword) {
        if (keyword == kwInstance)
            ReadInstance();
        else if (keyword == kwJoined)
            ReadJoined();
        else
            SkipList();
    });
}

void CEdif110Analyser::ReadInstance()
{
    EdifScanner& scanner = Scanner();
    scanner.Accept(kwInstance);
    const std::string cellName = TakeIdentifier();
    TakeIdentifier();
    const std::string name = TakeIdentifier();
    std::string value = "?";
    ReadItems([this, &value](int keyword) {
        if (keyword != kwProperty) {
            SkipList();
            return;
        }
        Scanner().Accept(kwProperty);
        TakeIdentifier();
        TakeIdentifier();
        value = utils::Trim(TakeText(), Edif110Blanks);
        SkipList();
    });

    if (name.find('?') != std::string::npos)
        ReportError(IDS_EDIF_NOT_ANNOTATED).Arg(name);
    const EdifDesign* cell = Cells().Find(cellName);
    if (!cell) {
        ReportError(IDS_EDIF_UNDEFINED_SYMBOL).Arg(cellName);
        return;
    }
    const PartMapping mapping = ResolvePartType(cellName);
    m_main.AddPart(diagram::PartInstance(name, mapping.mapping, value))
        .BindModel(*this, cell->poles, mapping.description, mapping.folder, mapping.newSubmodel);
}

void CEdif110Analyser::ReadJoined()
{
    Scanner().Accept(kwJoined);
    const std::string net = TakeIdentifier();
    // A net without a name ties nothing: its pins are reported as floating.
    const std::string node = net.empty() ? std::string() : m_main.NodeOfNet(net, *this);
    ReadItems([this, &node](int keyword) {
        if (keyword != kwQualify) {
            SkipList();
            return;
        }
        Scanner().Accept(kwQualify);
        const std::string instance = TakeIdentifier();
        const std::string pin = TakeIdentifier();
        if (!node.empty())
            m_main.Connect(instance, node, pin);
        SkipList();
    });
}

}  // namespace vexdesk::edif

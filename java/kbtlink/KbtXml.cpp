/*
 * Turns parse results into XML by appending pieces to one growing string. The build functions read
 * a file, parse it and pass the result to the system writer, which a problem merely wraps in an
 * element of its own. The list of used submodels starts from the parse of a file too, but then
 * looks up every distinct submodel name in the file's folder and the model folders. The functions
 * share no state, and parse results are held only until their text is written.
 */
#include "java/kbtlink/KbtXml.h"

#include <memory>
#include <set>

#include "java/kbtlink/KbtFiles.h"
#include "java/kbtlink/KbtHost.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "utils/StringUtils.h"

namespace kbtlink {

namespace {

// Appends the escaped text without a copy of its own. The control
// characters XML 1.0 cannot hold, not even as references, become U+FFFD, so
// a model text that holds one still gives a well-formed document.
void AppendEscaped(std::string& xml, const std::string& text)
{
    // Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above, so none
    // of them can match a character escaped here.
    for (const char c : text) {
        switch (c) {
        case '&': xml += "&amp;"; break;
        case '"': xml += "&quot;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        case '\t':
        case '\n':
        case '\r': xml += c; break;
        default:
            // Where char is signed, the bytes from 0x80 up are negative. Without the cast they
            // would count as control characters, and the two bytes of "é" (C3 A9) would become two
            // U+FFFD.
            if (static_cast<unsigned char>(c) < 0x20)
                xml += "\xEF\xBF\xBD";
            else
                xml += c;
            break;
        }
    }
}

// The leading blank lets calls follow the element name or one another directly. Only the value is
// escaped, so the name must be a plain XML name.
void Attribute(std::string& xml, const char* name, const std::string& value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    AppendEscaped(xml, value);
    xml += '"';
}

void Attribute(std::string& xml, const char* name, int value) { Attribute(xml, name, std::to_string(value)); }

// Writes the numbers as they stand, so an element that calls this directly shows an unset range as
// from="-1"; only FormatTextRange leaves such a range out.
void Range(std::string& xml, const TextPosition& position)
{
    Attribute(xml, "from", position.from);
    Attribute(xml, "to", position.to);
}

void TextElement(std::string& xml, const char* element, const std::string& text)
{
    xml += '<';
    xml += element;
    xml += '>';
    AppendEscaped(xml, text);
    xml += "</";
    xml += element;
    xml += '>';
}

void ParameterElement(std::string& xml, const char* element, const ParameterItem& item)
{
    xml += '<';
    xml += element;
    Attribute(xml, "name", item.name);
    Attribute(xml, "value", item.value.text);
    Attribute(xml, "comment", item.comment);
    Range(xml, item.position);
    xml += " />";
}

}  // namespace

// The reserve covers a text with nothing to escape; each escape makes the result longer, as "a&b"
// grows from 3 bytes to the 7 of "a&amp;b".
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text);
    return escaped;
}

std::string FormatTextRange(const TextPosition& range, const char* element)
{
    // Only the start decides whether the range is set, so a range from 0 is written. From 3 to 9
    // with "formalNodes" gives '<formalNodes from="3" to="9" />'.
    if (range.from == -1)
        return {};
    std::string xml = "<";
    xml += element;
    Range(xml, range);
    xml += " />";
    return xml;
}

// A system with parse messages is still described in full; the messages follow as error elements,
// so the reader must look for them and cannot take a complete document as a sign of success.
std::string WriteSystemXml(const CSystemInfo& system)
{
    std::string xml = "<system";
    Attribute(xml, "title", system.GetName());
    Attribute(xml, "modelDesc", system.GetComment());
    xml += '>';
    xml += FormatTextRange(system.pinListPosition, "formalNodes");
    xml += FormatTextRange(system.parameterListPosition, "formalParameters");
    for (const SymbolRef& ref : system.declarationOrder) {
        xml += "<entity";
        Attribute(xml, "name", system.GetSymbolName(ref, false, "?"));
        Attribute(xml, "comment", system.GetSymbolDescription(ref));
        xml += "/>";
    }
    for (const CommentedNodeRecord* pin : system.pins) {
        xml += "<formalEntity";
        Attribute(xml, "name", pin->name);
        Attribute(xml, "comment", pin->comment);
        Range(xml, pin->position);
        xml += " />";
    }
    for (const ParameterItem* parameter : system.formalParameters)
        ParameterElement(xml, "formalParameter", *parameter);
    // Every definition by an expression serves as a parameter of the system.
    for (const ParameterItem* definition : system.definitions)
        ParameterElement(xml, "systemParameter", *definition);
    for (const InstanceRecord* instance : system.instances) {
        xml += "<module";
        Attribute(xml, "name", instance->name);
        Range(xml, instance->position);
        Attribute(xml, "submodel", instance->submodelName);
        xml += '>';
        // The stored index is written with the value, so the reader need not count elements to
        // match a value to its parameter.
        for (const IndexedValue* value : instance->parameterValues) {
            xml += "<parameter";
            Attribute(xml, "index", value->index);
            Attribute(xml, "value", value->value.text);
            xml += " />";
        }
        xml += "</module>";
    }
    // An empty text leaves its element out, so the reader must take a missing element as an empty
    // text.
    if (!system.description.empty())
        TextElement(xml, "systemDescription", system.description);
    if (!system.secondText.empty())
        TextElement(xml, "modelDescription", system.secondText);
    if (!system.trailingDocumentation.empty())
        TextElement(xml, "resultDescription", system.trailingDocumentation);
    for (const MessageRecord& message : system.messages)
        TextElement(xml, "error", message.text);
    xml += "</system>";
    return xml;
}

// A problem without a system gives "<problem></problem>", which is still a well-formed document.
std::string WriteProblemXml(const CProblemInfo& problem)
{
    return "<problem>" + (problem.system ? WriteSystemXml(*problem.system) : std::string()) + "</problem>";
}

std::string BuildProblemInfo(const std::string& path)
{
    // The parser works on the address of the device, so the device is declared first and outlives
    // it. The problem, declared last, is deleted before both.
    CMemoryInputDevice device(ReadFileText(path), path.c_str(), 0);
    CMorvexParser parser(&device);
    // The problem is deleted after its description, its system with it.
    const std::unique_ptr<CProblemInfo, void (*)(CProblemInfo*)> problem(parser.ParseProblem(),
                                                                          [](CProblemInfo* p) { p->SafeDelete(); });
    return WriteProblemXml(*problem);
}

std::string BuildSubmodelInfo(const std::string& path, const std::string& name)
{
    CMemoryInputDevice device(ReadFileText(path), path.c_str(), 0);
    // The name joins the chain before the parse starts, as in LoadSubmodelFrom, so that a submodel
    // which refers back to itself is not read again.
    CSubmodelChain chain(name);
    CMorvexParser parser(&device);
    SystemHandle system(HandOverParseResult(parser.ParseSystem(name.c_str())));
    return WriteSystemXml(*system);
}

std::string GetUsedSubmodels(const std::string& path)
{
    SystemHandle system(ParseFileText(path, ReadFileText(path)));
    const std::string folder = utils::GetFolder(system->GetPath());
    std::set<std::string, utils::TextLess> handled;
    std::string xml = "<submodels>";
    for (const InstanceRecord* instance : system->instances) {
        const std::string& name = instance->submodelName;
        // The name is recorded before it is looked up, so one that fails is not tried again
        // either. Instances of "RC", "rc" and "D" cause two lookups.
        if (!handled.insert(name).second)
            continue;
        // A name the parse cannot resolve has no title: it is skipped, as a
        // name whose file is not found.
        const CSystemInfo* resolved = system->ResolveSubmodel(name);
        if (!resolved)
            continue;
        // The lookup parses the file anew because its path is needed; the title below comes from
        // the submodel the first parse resolved. The handle takes over the reference the lookup
        // gives its caller.
        SystemHandle found(FindSubmodelInfo(name, folder, 1));
        if (!found.get())
            continue;
        xml += "<submodel";
        Attribute(xml, "path", found->GetPath());
        Attribute(xml, "title", resolved->GetName());
        xml += " />";
    }
    xml += "</submodels>";
    return xml;
}

}  // namespace kbtlink

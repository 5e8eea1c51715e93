/*
 * Runs the shared core of the parser: scanner access, message reporting, source positions and the
 * second pass over deferred values. Values deferred while a system body is read are later parsed
 * one by one, each by a fresh parser over the value's own text, against the system. Positions
 * found there are shifted back into the file before they are reported. A fatal message on either
 * reporting route switches off the scanner's reporting flag, which silences both.
 */
#include "language/MorvexParser.h"

#include <algorithm>
#include <string>

CMorvexParser::CMorvexParser(IInputDevice* device)
    : m_ownedScanner(std::make_unique<CScanner>(device))
{
    m_scanner = m_ownedScanner.get();
}

CMorvexParser::CMorvexParser(CScanner& scanner) : m_scanner(&scanner) {}

CMorvexParser::~CMorvexParser() = default;

void CMorvexParser::SetResolver(CSystemInfo* resolver, IMorvexErrorProcessor* errors)
{
    m_resolver = resolver;
    m_resolveErrors = errors;
}

utils::Formatter CMorvexParser::ReportAt(MessageCode code, const TextPosition& position)
{
    return m_scanner->ReportAt(code, position);
}

utils::Formatter CMorvexParser::ReportAtToken(MessageCode code)
{
    return m_scanner->ReportAtToken(code);
}

void CMorvexParser::ReportNestingTooDeep()
{
    ReportAtToken(msg::NestingTooDeep).Arg(std::to_string(MaxSubmodelNesting));
}

bool CMorvexParser::NestsTooDeep(const CSystemInfo& submodel)
{
    return std::any_of(submodel.messages.begin(), submodel.messages.end(),
                       [](const MessageRecord& m) { return m.code == msg::NestingTooDeep; });
}

IMorvexErrorProcessor* CMorvexParser::ResolutionErrors() const
{
    return m_scanner->IsReporting() ? m_resolveErrors : nullptr;
}

utils::Formatter CMorvexParser::ReportResolution(MessageCode code, const TextPosition& position)
{
    IMorvexErrorProcessor* errors = ResolutionErrors();
    if (!errors)
        return utils::Formatter();
    std::string* text = errors->ReportError(code, ToFilePosition(position));
    // This message bypasses the scanner's error processor, so the scanner's flag must be cleared
    // here for a fatal code to stop further reports.
    if (SeverityOfCode(code) == SeverityFatal)
        m_scanner->SetReporting(false);
    return utils::Formatter(text);
}

TextPosition CMorvexParser::ToFilePosition(const TextPosition& position) const
{
    if (!m_keepPosition || !position.IsValid())
        return position;
    TextPosition shifted = position;
    shifted.from += m_basePosition.from;
    shifted.to += m_basePosition.from;
    if (position.line == 1)
        shifted.column += m_basePosition.column;
    shifted.line = m_basePosition.line + position.line - 1;
    return shifted;
}

int CMorvexParser::ReferenceOffset(const TextPosition& position) const
{
    // Outside a re-read value the whole system is known already.
    return m_keepPosition ? ToFilePosition(position).from : AllVisible;
}

TextPosition CMorvexParser::RangeFrom(const TextPosition& start) const
{
    const TextPosition& end = m_scanner->GetLastTokenEnd();
    // Nothing accepted since start: an empty range at start.
    const int to = std::max(end.to, start.from);
    return TextPosition(start.from, to, start.line, start.column);
}

std::string CMorvexParser::CopySource(const TextPosition& range) const
{
    IInputDevice* device = GetDevice();
    return device ? device->CopyText(range) : std::string();
}

double CMorvexParser::EvaluateConstant(int root, bool substituteDefinitions) const
{
    const CSystemInfo* system = CodeSystem();
    return system ? EvaluateConstantCode(*system, root, substituteDefinitions) : UnsetValue;
}

void CMorvexParser::DropDeferredValues(std::size_t count)
{
    // Without the test, resize could grow the list with null pointers.
    if (count < m_deferred.size())
        m_deferred.resize(count);
}

void CMorvexParser::CompileDeferredValues()
{
    // Moved out first: a value never defers again, but the list must be empty
    // even if a later parse of this parser defers.
    std::vector<SourceValue*> values;
    values.swap(m_deferred);
    for (SourceValue* value : values)
        if (value)
            CompileDeferredValue(*value);
}

void CMorvexParser::CompileDeferredValue(SourceValue& value)
{
    if (!m_system)
        return;
    CMemoryInputDevice device(value.text);
    CMorvexParser parser(&device);
    parser.m_problem = m_problem;
    parser.m_system = m_system;
    // A set resolver makes this parser generate code at once instead of deferring the value again.
    parser.m_resolver = m_system;
    parser.m_resolveErrors = m_system;
    parser.m_keepPosition = true;
    parser.m_basePosition = value.position;
    parser.m_constantPool = m_constantPool;
    parser.ParseExpressionValue(value);
}

SymbolRef CMorvexParser::ResolveTokenIdentifier(bool reporting)
{
    CSystemInfo* system = CodeSystem();
    if (!system)
        return {};
    // Stays null, so the name resolves without messages, when reporting is off or the scanner's
    // processor is not an IMorvexErrorProcessor.
    IMorvexErrorProcessor* errors = nullptr;
    if (reporting && m_scanner->IsReporting())
        errors = dynamic_cast<IMorvexErrorProcessor*>(m_scanner->GetErrorProcessor());
    return system->ResolveVariable(Current().text, AllVisible, Current().position, errors);
}

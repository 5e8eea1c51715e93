// The text of a model: a submodel's header, the body of a system with its
// second pass, local submodels, node references and statement bookkeeping.
#include <memory>

#include "language/MorvexParser.h"
#include "language/ParserNames.h"
#include "language/ParserSupport.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

bool IsLineBreakChar(char c) { return c == '\r' || c == '\n'; }

// Range of the first line holding "::" in text[from, text end): from the
// line's first ':' to the end of the line. text starts a line of the file,
// at offset start.from on line start.line; lines count as the scanner counts
// them (CR LF and LF CR are one break).
TextPosition FindDocumentationLine(const std::string& text, int from, const TextPosition& start)
{
    // The search begins at from, so a mark earlier in the first line is passed over. Without any
    // mark the caller gets a default position.
    const std::size_t mark = text.find("::", static_cast<std::size_t>(from));
    if (mark == std::string::npos)
        return {};
    std::size_t lineStart = mark;
    while (lineStart > 0 && !IsLineBreakChar(text[lineStart - 1]))
        --lineStart;
    // The mark may stand behind other text, so the range starts at the first ':' of the line. For
    // a line with two blanks before ":::" the column is 2.
    std::size_t first = text.find(':', lineStart);
    std::size_t end = mark;
    while (end < text.size() && !IsLineBreakChar(text[end]))
        ++end;
    int line = start.line;
    for (std::size_t i = 0; i < lineStart; ++i) {
        if (!IsLineBreakChar(text[i]))
            continue;
        // Two different break characters in sequence are one break, two equal ones are two. CR LF
        // CR LF therefore adds 2 to the line number, and so does LF LF.
        if (i + 1 < lineStart && IsLineBreakChar(text[i + 1]) && text[i + 1] != text[i])
            ++i;
        ++line;
    }
    return TextPosition(start.from + static_cast<int32_t>(first), start.from + static_cast<int32_t>(end), line,
                        static_cast<int32_t>(first - lineStart));
}

}  // namespace

// ---- Statement bookkeeping ----------------------------------------------------------------

CMorvexParser::StatementMark CMorvexParser::MarkStatement() const
{
    // Notes only the sizes of the lists a statement appends to; RollBackStatement cuts them back
    // to these. A mark is good only within its statement, because the usage log is emptied before
    // the next one. Without a system the node count is 0.
    StatementMark mark;
    mark.nodes = m_system ? m_system->nodes.size() : 0;
    mark.usageLog = m_usageLog.size();
    mark.deferred = GetDeferredCount();
    return mark;
}

// Takes back what was added since the mark. The log holds the usage from before each change and is
// undone from its end: if a node went from 0 to 1 to 3, the log holds 0 and 1, so the node returns
// to 1 and then to 0. Declaration records are not covered and remain the caller's business.
void CMorvexParser::RollBackStatement(const StatementMark& mark)
{
    // Usage first: the log may name nodes that are about to be deleted.
    while (m_usageLog.size() > mark.usageLog) {
        m_usageLog.back().record->usage = m_usageLog.back().usage;
        m_usageLog.pop_back();
    }
    if (m_system && m_system->nodes.size() > mark.nodes)
        m_system->nodes.erase(m_system->nodes.begin() + static_cast<std::ptrdiff_t>(mark.nodes),
                              m_system->nodes.end());
    DropDeferredValues(mark.deferred);
}

bool CMorvexParser::FinishStatement()
{
    // Must be read before the Accept, which moves past the ';' and lets the scanner report again.
    // Asked afterwards, a statement with an error would look like a good one.
    const bool clean = m_scanner->IsReporting() && Current().kind == TokSemicolon;
    m_scanner->Accept(TokSemicolon, true);
    return clean;
}

void CMorvexParser::AppendDeclaration(int kind, std::size_t index)
{
    m_system->declarationOrder.emplace_back(kind, static_cast<int32_t>(index));
}

// ---- Submodel text ------------------------------------------------------------------------

CSystemInfo* CMorvexParser::ParseSystem(const char* expectedName)
{
    // Refers to the current token, so it is used only up to the Accept of the name further down.
    const ScanToken& nameToken = Current();
    const std::string textName = nameToken.kind == TokIdentifier ? nameToken.text : std::string();
    const bool nameExpected = expectedName && *expectedName;
    // An expected name wins over the one in the text. The new system is returned as a plain
    // pointer, so the caller has to take ownership of it.
    auto* system = new CSystemInfo(nameExpected ? std::string(expectedName) : textName);
    m_system = system;
    system->parent = m_localParent;
    // Its messages go on in the parent's log, which adopts them at the end.
    if (m_localParent)
        system->messages.StartAfter(m_localParent->messages);
    IInputDevice* device = GetDevice();
    // Without a device the size, path and time keep their defaults, and no documentation line is
    // searched.
    if (device) {
        system->size = device->GetLength();
        system->path = device->GetName();
        system->time = device->GetTime();
    }
    // Set before the first message below, so that it already goes to the new system.
    m_scanner->SetErrorProcessor(system);
    // A missing name is not reported here but by the Accept that requires the identifier.
    if (nameExpected && nameToken.kind == TokIdentifier && !utils::EqualsNoCase(textName, expectedName))
        ReportAtToken(msg::SubmodelNameDiffers);

    system->name = FirstDocumentationLine(nameToken);
    if (device && nameToken.position.from > m_headerSearchFrom.from) {
        // Copied from the line where the search starts: a local submodel's
        // header costs its own length, not that of the text before it.
        const TextPosition start(m_headerSearchFrom.from - m_headerSearchFrom.column, 0, m_headerSearchFrom.line, 0);
        const std::string before = device->CopyText(TextPosition(start.from, nameToken.position.from, start.line, 0));
        system->documentation = FindDocumentationLine(before, m_headerSearchFrom.from - start.from, start);
    }
    system->description = JoinDescriptionLines(nameToken);
    // Entry 0 of the tree is the system itself. ParseInstance relies on this: it hangs instances
    // under parent 0 and skips entry 0 when it copies a submodel's tree.
    auto* main = new InstanceTreeEntry;
    main->instanceName = "#main";
    main->submodelName = system->systemName;
    system->instanceTree.push_back(main);

    system->namePosition = nameToken.position;
    // A documentation text is attached to the token that follows it, so the comment on the name is
    // found at the token after it. The header's comments are read in the same way.
    if (m_scanner->Accept(TokIdentifier, true))
        system->comment = FirstDocumentationLine(Current());
    ParseSubmodelHeader();

    ParseStatements();
    m_scanner->Accept(TokEndOfModel, true);
    m_scanner->Accept(TokSemicolon, true);
    // Text behind the final ';' hangs on whatever token comes next.
    system->trailingDocumentation = JoinDescriptionLines(Current());
    // Both steps come last, when header and body have put all their items into the lists.
    system->ShrinkLists();
    system->IndexItemPositions();
    return system;
}

void CMorvexParser::ParseSubmodelHeader()
{
    // Reads the pins up to a '/' or ';', then the formal parameters if there was a '/'. Items are
    // appended before their separator is checked, so those read before an error stay in the
    // system.
    CSystemInfo& system = *m_system;
    system.pinListPosition = Current().position;
    bool parameters = false;
    for (;;) {
        if (Current().kind != TokIdentifier) {
            // Called only for its message, as the token is known not to be an identifier.
            m_scanner->Accept(TokIdentifier, true);
            break;
        }
        auto* pin = new CommentedNodeRecord;
        pin->position = Current().position;
        pin->name = Current().text;
        // The prefix marks a branch pin and is not part of the name: I.A becomes branch pin A. A
        // dot that is left after this is reported, as in I.A.B or X.A.
        if (utils::StartsWith(pin->name, "I.", false)) {
            pin->isBranch = true;
            pin->name.erase(0, 2);
        }
        if (pin->name.find('.') != std::string::npos)
            ReportAtToken(msg::InvalidPrefix);
        // The system owns the pin from here; the pointer is used further to add the comment once
        // the separator has been passed.
        system.pins.push_back(pin);
        m_scanner->Accept(TokIdentifier);
        // Extended after each pin, so the range ends with the last pin and not with the separator.
        system.pinListPosition = RangeFrom(system.pinListPosition);
        if (m_scanner->Accept(TokComma, false) || m_scanner->Accept(TokMinus, false)) {
            pin->comment = FirstDocumentationLine(Current());
            continue;
        }
        if (m_scanner->Accept(TokSlash, false)) {
            pin->comment = FirstDocumentationLine(Current());
            parameters = true;
        } else if (m_scanner->Accept(TokSemicolon, true)) {
            pin->comment = FirstDocumentationLine(Current());
        }
        break;
    }
    if (!parameters)
        return;

    system.parameterListPosition = Current().position;
    for (;;) {
        if (Current().kind != TokIdentifier) {
            m_scanner->Accept(TokIdentifier, true);
            break;
        }
        auto* parameter = new ParameterItem;
        const TextPosition start = Current().position;
        parameter->name = Current().text;
        system.formalParameters.push_back(parameter);
        m_scanner->Accept(TokIdentifier);
        // The default value is optional; without '=' the parameter keeps an empty one.
        if (m_scanner->Accept(TokEqual, false))
            ParseExpressionValue(parameter->value);
        // Set after the value, so the range covers name and default together.
        parameter->position = RangeFrom(start);
        system.parameterListPosition = RangeFrom(system.parameterListPosition);
        if (m_scanner->Accept(TokComma, false)) {
            parameter->comment = FirstDocumentationLine(Current());
            continue;
        }
        if (m_scanner->Accept(TokSemicolon, true))
            parameter->comment = FirstDocumentationLine(Current());
        break;
    }
}

// ---- Body -------------------------------------------------------------------------------

void CMorvexParser::ParseStatements()
{
    // Runs the first pass over local submodels and statements, then compiles the queued values,
    // and at last builds the series relation, which needs the finished elements.
    CSystemInfo* system = m_system;
    if (!system)
        return;
    const TextPosition& first = Current().position;
    // Begins as an empty range and is moved behind each leading DEFMAC, so the body does not
    // include the local submodels before it. Its end is filled in after the second pass.
    system->bodyPosition = TextPosition(first.from, first.from, first.line, first.column);
    while (m_scanner->GetEffectiveKind() == KwDefmac) {
        ParseLocalSubmodel();
        const TextPosition& next = Current().position;
        system->bodyPosition = TextPosition(next.from, next.from, next.line, next.column);
    }

    for (;;) {
        const int kind = Current().kind;
        // These tokens are left for the caller: ParseSystem requires the end of the model itself.
        if (kind == TokAsterisk || kind == TokEndOfModel || kind == TokEndOfText)
            break;
        // A rollback never reaches beyond its own statement, so older entries are not needed.
        m_usageLog.clear();
        ParseBodyStatement();
    }
    m_usageLog.clear();

    // Second pass: values are read again by parsers of their own, which
    // report into the system; this scanner's processor is put back for the
    // text that follows the body.
    m_scanner->SetReporting(true);
    IErrorProcessor* processor = m_scanner->GetErrorProcessor();
    m_scanner->SetErrorProcessor(nullptr);
    // All declarations of the body have been read by now, so a value can name an item that is
    // declared after it.
    CompileDeferredValues();
    m_scanner->SetErrorProcessor(processor);

    system->bodyPosition.to = Current().position.from;
    BuildSeriesRelation();
}

void CMorvexParser::ParseBodyStatement()
{
    const ScanToken& token = Current();
    // Keyword statements are tried first by the effective kind; what is left is decided by the
    // plain kind of the token and, for an identifier, by the token after it.
    switch (m_scanner->GetEffectiveKind()) {
    case KwSysvar:
        ParseSysvar();
        return;
    case KwDefmac:
        ReportAtToken(msg::DefmacMustBeFirst);
        // The message turns reporting off. It is turned on again so that errors inside the
        // misplaced submodel are still found; the submodel is parsed and stored like any other.
        m_scanner->SetReporting(true);
        ParseLocalSubmodel();
        return;
    case KwEvent:
        ParseEvents();
        return;
    case KwInterval:
        ParseIntervals();
        return;
    case KwInit:
        ParseInitStatement();
        return;
    default:
        break;
    }
    switch (token.kind) {
    case TokAt: {
        // A copy: the token slot moves on while the instance is read.
        const TextPosition start = token.position;
        ParseInstance(start, std::string());
        return;
    }
    case TokNumber:
        ParseImplicitEquation();
        return;
    case TokTitle:
        ReportAtToken(msg::TitleMustPrecedeSystem);
        m_scanner->Accept(TokTitle);
        // The title is a line of its own: the statement after it is sound.
        m_scanner->SetReporting(true);
        return;
    case TokIdentifier:
        // The token after the name selects the form of the statement. If it is none of these
        // three, the type is taken from the beginning of the name itself.
        switch (m_scanner->GetKind(NextSlot)) {
        case TokSlash:
            ParseUserFunction();
            return;
        case TokGreater:
            ParseTypedStatement();
            return;
        case TokEqual:
            ParseDefinition();
            return;
        default: {
            const TextPosition start = token.position;
            // Copied before the Accept, since token then shows the next one. The same text serves
            // as name and as type text.
            const std::string name = token.text;
            m_scanner->Accept(TokIdentifier);
            ParseItemOfType(start, name, name, true);
            return;
        }
        }
    default:
        ReportAtToken(msg::Unexpected).Arg(token.text);
        // Steps over the token, because otherwise the loop in ParseStatements would meet it again
        // without end.
        m_scanner->Accept(token.kind, false);
        return;
    }
}

void CMorvexParser::ParseTypedStatement()
{
    // Start and name are copied, because several tokens are accepted before they are passed on.
    const TextPosition start = Current().position;
    const std::string name = Current().text;
    m_scanner->Accept(TokIdentifier);
    m_scanner->Accept(TokGreater);
    if (Current().kind == TokAt) {
        ParseInstance(start, name);
        return;
    }
    if (Current().kind != TokIdentifier) {
        ReportAtToken(msg::IdentifierOrAtExpected);
        return;
    }
    const std::string typeText = Current().text;
    const ScanToken& typeToken = Current();
    // A written type has to match a list entry as a whole; no prefix is accepted in this form.
    if (utils::FindInList(typeText, ElementTypeNames) < 0 && utils::FindInList(typeText, CouplingTypeNames) < 0 &&
        utils::FindInList(typeText, BlockTypeNames) < 0) {
        ReportAtToken(msg::TypeExpected);
        // The wrong type name is stepped over, so that the next statement does not start with it.
        m_scanner->Accept(typeToken.kind);
        return;
    }
    m_scanner->Accept(TokIdentifier);
    ParseItemOfType(start, name, typeText, false);
}

void CMorvexParser::ParseItemOfType(const TextPosition& start, const std::string& name, const std::string& typeText,
                                    bool byPrefix)
{
    // With byPrefix the text is an item name whose beginning gives the type; otherwise it is the
    // type itself.
    auto find = [&](const char* const* list) {
        return byPrefix ? utils::FindPrefixInList(typeText, list) : utils::FindInList(typeText, list);
    };
    // The order of the lists counts for names given by prefix: one that fits both an element and a
    // coupling or block type becomes an element.
    if (const int element = find(ElementTypeNames); element >= 0) {
        ParseElement(start, name, element);
        return;
    }
    if (const int coupling = find(CouplingTypeNames); coupling >= 0) {
        ParseCoupling(start, name, coupling);
        return;
    }
    // No match gives a negative number, which ends in the default branch.
    switch (const int block = find(BlockTypeNames)) {
    case btBS:
    case btBI:
    case btBD:
    case btBO:
        ParseBlock(start, name, block);
        return;
    case btBT:
        ParseTransferBlock(start, name);
        return;
    case btBX:
    case btBH:
        ParseTimedBlock(start, name, block);
        return;
    default:
        ReportAt(msg::TypeNotInIdentifier, start);
        return;
    }
}

// ---- Local submodels ----------------------------------------------------------------------

void CMorvexParser::ParseLocalSubmodel()
{
    // The limit is applied only if a name follows. Without one there is no submodel to skip, and
    // the normal path reports the missing identifier.
    if (IsSubmodelNestingFull() && m_scanner->GetKind(NextSlot) == TokIdentifier) {
        ReportNestingTooDeep();
        SkipLocalSubmodel();
        return;
    }
    m_scanner->Accept(KwDefmac);
    if (Current().kind != TokIdentifier) {
        ReportAtToken(msg::IdentifierExpected);
        return;
    }
    IErrorProcessor* outer = m_scanner->GetErrorProcessor();
    CSystemInfo* local = nullptr;
    {
        const SubmodelNesting nesting;
        // The nested parser works on the same scanner, so this parser carries on right behind the
        // submodel's text. The two members below must be set before ParseSystem, which reads them.
        CMorvexParser nested(*m_scanner);
        nested.m_headerSearchFrom = m_scanner->GetLastTokenEnd();
        nested.m_localParent = m_system;
        // No name is expected, so the submodel gets the one in its text and no comparison is made.
        local = nested.ParseSystem(nullptr);
    }
    // ParseSystem has directed the scanner's messages to the local system. This is undone before
    // anything else is reported, as the local system may be deleted below.
    m_scanner->SetErrorProcessor(outer);

    // Done before the check for duplicates, so the messages survive even when the submodel is
    // thrown away.
    m_system->AdoptMessages(*local);
    // The first definition of a name stays; a later one is reported and deleted.
    if (m_system->FindLocalSubmodel(local->systemName)) {
        ReportAt(msg::SubmodelDefinedAlready, local->namePosition).Arg(local->systemName);
        local->SafeDelete();
        return;
    }
    auto* declaration = new LocalSubmodelRecord;
    declaration->name = local->systemName;
    declaration->position = RangeFrom(local->namePosition);
    // Both lists grow together and a duplicate enters neither, so the same index belongs to the
    // same submodel in each.
    m_system->localSubmodelDeclarations.push_back(declaration);
    m_system->localSubmodels.push_back(local);
}

void CMorvexParser::SkipLocalSubmodel()
{
    // Only the DEFMAC's message stands for the whole text.
    m_scanner->SetReporting(false);
    // Counts the DEFMACs not closed yet. The scanner stands at the first one and the caller has
    // checked its name, so the count is 1 before any end is met. With one submodel inside it goes
    // 1, 2, 1, 0.
    int open = 0;
    bool statementStart = true;
    for (;;) {
        const int kind = Current().kind;
        if (kind == TokEndOfText)
            return;
        if (kind == TokEndOfModel) {
            m_scanner->Accept(TokEndOfModel);
            if (--open == 0) {
                // Its ';' lets the text after it report again.
                m_scanner->Accept(TokSemicolon, true);
                return;
            }
            statementStart = true;
            continue;
        }
        // A '*' that starts a statement ends every body, as it does when parsed.
        if (statementStart && kind == TokAsterisk)
            return;
        // Counts only what ParseLocalSubmodel would parse as a submodel. A DEFMAC without a name
        // has no end of its own, and counting it would skip too much.
        if (statementStart && m_scanner->GetEffectiveKind() == KwDefmac && m_scanner->GetKind(NextSlot) == TokIdentifier)
            ++open;
        statementStart = kind == TokSemicolon || kind == TokTitle;
        m_scanner->Accept(kind, false);
        // Accepting a ';' turns reporting on again, so it is turned off after each token.
        m_scanner->SetReporting(false);
    }
}

// ---- Node references ------------------------------------------------------------------------

bool CMorvexParser::IsNodeToken() const
{
    // Numbers can name nodes too.
    return Current().kind == TokIdentifier || Current().kind == TokNumber;
}

PositionedRef CMorvexParser::ParseNodeReference(int32_t usage, bool interfaceMode)
{
    // Resolves the current token to a node, creates the node if the name is new, and adds the
    // usage bits to it. With interfaceMode, through variables are allowed as well. The token is
    // consumed even after an error, and the result then still carries its kind, so callers have to
    // check it.
    CSystemInfo& system = *m_system;
    const ScanToken& token = Current();
    PositionedRef result;
    result.position = token.position;
    const std::string text = token.text;
    SymbolRef ref = system.ResolveVariable(text, AllVisible, token.position, nullptr);

    NodeRecord* record = nullptr;
    if (!ref.HasKind()) {
        // Names that resolution cannot split (a dotted node name) are still
        // found by their text.
        int matches = 0;
        for (std::size_t i = 0; i < system.pins.size(); ++i) {
            // Branch pins are passed over, because they are not nodes and may not be hit by a node
            // name.
            if (!system.pins[i]->isBranch && utils::EqualsNoCase(system.pins[i]->name, text)) {
                ref = SymbolRef(skPole, static_cast<int32_t>(i));
                ++matches;
            }
        }
        // The indexed lookup first: a new node (the common case) then costs
        // no scan of every node.
        if (FindNameNoCase(system.nodes, text) >= 0) {
            for (std::size_t i = 0; i < system.nodes.size(); ++i) {
                if (utils::EqualsNoCase(system.nodes[i]->name, text)) {
                    ref = SymbolRef(skNode, static_cast<int32_t>(i));
                    ++matches;
                }
            }
        }
        if (matches > 1) {
            ReportAtToken(msg::AmbiguousIdentifier);
            // Passes the switch below without a second message.
            ref = SymbolRef(skAmbiguous, 0);
        } else if (matches == 0) {
            auto* node = new NodeRecord;
            node->name = text;
            node->position = token.position;
            system.nodes.push_back(node);
            ref = SymbolRef(skNode, static_cast<int32_t>(system.nodes.size() - 1));
            record = node;
            // Set directly and not logged: a rollback deletes the node as a whole. Clearing usage
            // keeps the switch below from adding it again.
            node->usage = usage;
            usage = 0;
        }
    }

    switch (ref.kind) {
    case skNode:
    case skPole:
        // Records inside submodel instances belong to the submodel's own result.
        if (!record && ref.instance == 0)
            record = ref.kind == skNode ? static_cast<NodeRecord*>(system.nodes[static_cast<std::size_t>(ref.index)])
                                        : system.pins[static_cast<std::size_t>(ref.index)];
        if (record && usage != 0) {
            // Reported when the node already has a driver and this reference brings another. The
            // bits are still added.
            if ((usage & NodeDriven) && (record->usage & NodeDriven))
                ReportAtToken(msg::BlockOutputsConnected);
            // The old usage is logged before the change: for 1 and a new 2 the log keeps 1 and the
            // node gets 3.
            m_usageLog.push_back({record, record->usage});
            record->usage |= usage;
        }
        break;
    case skReference:
    case skAmbiguous:
        break;
    case skBranchThrough:
    case skElementThrough:
        if (!interfaceMode)
            ReportAtToken(msg::NodeExpected);
        break;
    default:
        ReportAtToken(interfaceMode ? msg::InterfaceExpected : msg::NodeExpected);
        break;
    }
    result.ref = ref;
    // Comes last, because token refers to the current token and the messages above are placed at
    // it.
    m_scanner->Accept(token.kind);
    return result;
}

// ---- Series relation --------------------------------------------------------------------------

void CMorvexParser::BuildSeriesRelation()
{
    // Collects the series elements of the system and all its instances in one map. It is built
    // anew from the finished elements, with references counted from this system.
    CSystemInfo& system = *m_system;
    system.seriesRelation.clear();
    // An instance's tree is copied behind its own entry, so entry j of the
    // submodel at entry i is entry i + j here.
    const std::vector<CSystemInfo*> subsystems = system.GetSubsystems();
    // The position in this list is also the instance number, so an empty place is skipped but
    // still counted.
    for (std::size_t i = 0; i < subsystems.size(); ++i) {
        const CSystemInfo* sub = subsystems[i];
        if (!sub)
            continue;
        const auto instance = static_cast<int32_t>(i);
        for (std::size_t e = 0; e < sub->elements.size(); ++e) {
            const ElementRecord* element = sub->elements[e];
            if (!element || !element->inSeries || !element->seriesElement.ref.HasKind())
                continue;
            SymbolRef series = element->seriesElement.ref;
            // The reference is copied and then shifted from the submodel's numbering to this
            // system's: instance 2 in a submodel at entry 3 becomes 5. For the system itself the
            // shift is 0.
            series.instance += instance;
            system.seriesRelation.emplace(SymbolRef(skElement, static_cast<int32_t>(e), instance), series);
        }
    }
}

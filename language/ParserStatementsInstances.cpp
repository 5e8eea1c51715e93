// Submodel instances and the keyword statements EVENT, INTERVAL, SYSVAR and INIT.
#include <memory>

#include "language/MorvexParser.h"
#include "language/ParseResultsExternal.h"
#include "language/ParserNames.h"
#include "utils/StringUtils.h"

// Items of EVENT, INTERVAL and INIT are kept one by one: an item is stored
// when nothing fatal happened up to its end and a ',' or ';' follows it.
namespace {

// Only looks at the separator and leaves it for the caller's loop. When reporting is off, an
// earlier error has spoilt the item, even if the scanner has reached a ',' or ';'.
bool ItemEnds(const CScanner& scanner)
{
    const int kind = scanner.Current().kind;
    return scanner.IsReporting() && (kind == TokComma || kind == TokSemicolon);
}

}  // namespace

// Common loop of EVENT and INTERVAL. It reads the name itself and leaves everything behind it to
// readItem, which fills the record and must stop at the separator. The mark is set for each item,
// so a bad item is undone without touching those stored before it.
template <class Record, class ReadItem>
void CMorvexParser::ParseNamedItems(int keyword, qor_utils::pointer_array<Record>& list, int kind, ReadItem readItem)
{
    m_scanner->Accept(keyword);
    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        const StatementMark mark = MarkStatement();
        const TextPosition start = Current().position;
        auto record = std::make_unique<Record>();
        record->name = Current().text;
        m_scanner->Accept(TokIdentifier);
        readItem(*record);
        if (!ItemEnds(*m_scanner)) {
            // Undone while the record still exists: the continue destroys it, and values queued
            // for the second pass must be dropped before that. The loop then goes on if a comma
            // follows.
            RollBackStatement(mark);
            continue;
        }
        // From here the list owns the record.
        StoreDeclaration(std::move(record), start, list, kind);
    } while (m_scanner->Accept(TokComma, false));
    m_scanner->Accept(TokSemicolon, true);
}

// "EVENT" name [ "(" integer ")" ] "=" value { "," ... } ";"
void CMorvexParser::ParseEvents()
{
    // The order in parentheses is optional; without it the record keeps its default. Zero is
    // accepted as an order, and the sign is tested only when a number could be read.
    ParseNamedItems(KwEvent, m_system->events, skEvent, [this](EventRecord& record) {
        if (m_scanner->Accept(TokLeftParen, false)) {
            if (ParseNumber(record.order, true, false) && record.order.value < 0)
                ReportAt(msg::NonNegativeNumberExpected, record.order.position);
            m_scanner->Accept(TokRightParen, true);
        }
        m_scanner->Accept(TokEqual, true);
        ParseExpressionValue(record.condition);
    });
}

// "INTERVAL" name "=" value { "," name "=" value } ";"
void CMorvexParser::ParseIntervals()
{
    // The '=' is required, but the value is read even when it is missing; ParseNamedItems decides
    // afterwards whether the item is kept.
    ParseNamedItems(KwInterval, m_system->intervals, skInterval, [this](ParameterItem& record) {
        m_scanner->Accept(TokEqual, true);
        ParseExpressionValue(record.value);
    });
}

// "SYSVAR" node { "," node } ";"
void CMorvexParser::ParseSysvar()
{
    // Unlike the other keyword statements, the whole list makes one record. The mark therefore
    // covers the complete statement, and one bad node discards the nodes made for the others too.
    const StatementMark mark = MarkStatement();
    const TextPosition start = Current().position;
    m_scanner->Accept(KwSysvar);
    auto record = std::make_unique<SysvarRecord>();
    do {
        // A reference to the current token, so all uses of it have to come before the Accept at
        // the end of the loop body.
        const ScanToken& token = Current();
        const bool plain = (token.kind == TokIdentifier && token.isSimple) ||
                           (token.kind == TokNumber && token.noPointOrSign);
        if (!plain) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        SymbolRef ref = m_system->ResolveVariable(token.text, AllVisible, token.position, nullptr);
        // Nodes, pins and the reference are solved already and are reported. Any other result,
        // even a name that belongs to another kind of item, leads to a new node.
        if (ref.kind == skNode || ref.kind == skPole || ref.kind == skReference) {
            ReportAtToken(msg::SolvedVariableRedeclared).Arg(token.text);
        } else {
            auto* node = new NodeRecord;
            node->name = token.text;
            node->position = token.position;
            m_system->nodes.push_back(node);
            // The reference holds the position in the node list, so it is taken right after the
            // node is appended.
            ref = SymbolRef(skNode, static_cast<int32_t>(m_system->nodes.size() - 1));
        }
        record->variables.push_back(ref);
        m_scanner->Accept(token.kind);
    } while (m_scanner->Accept(TokComma, false));
    // FinishStatement consumes the ';' in either case. If the nodes are rolled back the record
    // must go as well, because its references are positions of nodes that no longer exist.
    if (!FinishStatement()) {
        RollBackStatement(mark);
        return;
    }
    record->position = RangeFrom(start);
    m_system->sysvars.push_back(record.release());
}

// "INIT" variable "=" value { "," variable "=" value } ";"
void CMorvexParser::ParseInitStatement()
{
    // Does not use ParseNamedItems, because an item here refers to an existing variable instead of
    // declaring a name. The rules for keeping an item are the same, with the kind of variable as
    // an extra condition.
    m_scanner->Accept(KwInit);
    do {
        if (Current().kind != TokIdentifier) {
            ReportAtToken(msg::IdentifierExpected);
            break;
        }
        // Set for each item, so that a rejected one takes back only its own nodes, usage and
        // queued values.
        const StatementMark mark = MarkStatement();
        const TextPosition start = Current().position;
        auto record = std::make_unique<InitRecord>();
        // Resolved while the identifier is still the current token, since the messages in the
        // switch are placed at it. It is accepted only after the switch.
        SymbolRef ref = ResolveTokenIdentifier(true);
        bool valid = true;
        switch (ref.kind) {
        case skBranch:
            // A plain branch name stands for the through variable of that branch.
            ref.kind = skBranchThrough;
            break;
        case skElementThrough:
            // A missing element record is treated like an element of the wrong type.
            if (const ElementRecord* element = m_system->GetElement(ref);
                !element || !IsClassZElementType(element->type)) {
                ReportAtToken(msg::ClassZElementExpected);
                valid = false;
            }
            break;
        case skNode:
        case skReference:
        case skPole:
        case skBranchThrough:
        case skBtState:
            break;
        // No message is added for these two; the item is only marked so that it is not stored.
        case skNone:
        case skAmbiguous:
            valid = false;
            break;
        default:
            ReportAtToken(msg::InvalidInitIdentifier);
            valid = false;
            break;
        }
        record->variable = ref;
        m_scanner->Accept(TokIdentifier);
        m_scanner->Accept(TokEqual, true);
        // Also read for an invalid variable, so that the scanner gets to the separator and the
        // following items can still be used.
        ParseExpressionValue(record->value);
        if (!valid || !ItemEnds(*m_scanner)) {
            // Comes before the record is destroyed by the continue, as its value may be queued for
            // the second pass.
            RollBackStatement(mark);
            continue;
        }
        record->position = RangeFrom(start);
        m_system->initialValues.push_back(record.release());
    } while (m_scanner->Accept(TokComma, false));
    m_scanner->Accept(TokSemicolon, true);
}

// [ name ">" ] "@" submodel connection { [","|"-"] connection }
//   [ "/" [ "&" catalog "." component ( ";" | "," ) ] parameters ] ";"
void CMorvexParser::ParseInstance(const TextPosition& start, const std::string& name)
{
    // Reads the submodel, its connections and its parameters in the order of the text. An unknown
    // submodel does not stop the parsing; it leaves submodel null, which switches off the checks
    // that need its pins or parameters and prevents the instance from being stored at the end.
    const StatementMark mark = MarkStatement();
    auto record = std::make_unique<InstanceRecord>();
    record->name = name;
    m_scanner->Accept(TokAt);

    CSystemInfo* submodel = nullptr;
    if (Current().kind == TokIdentifier) {
        record->submodelName = Current().text;
        record->submodelNamePosition = Current().position;
        // A submodel that is known already needs no parsing, so the limit does not apply to it
        // here.
        if (IsSubmodelNestingFull() && !m_system->FindSubmodel(record->submodelName)) {
            // The host would parse it inside one submodel too many.
            ReportNestingTooDeep();
        } else {
            {
                // The inner block ends the life of this object right after the lookup, so the
                // extra nesting level is not held while the rest of the statement is read.
                const SubmodelNesting nesting;
                submodel = m_system->ResolveSubmodel(record->submodelName);
            }
            // At most one of these messages is given. Except for the first, submodel stays set, so
            // the connections are still compared with its pins.
            if (!submodel)
                ReportAtToken(msg::SubmodelFileNotFound).Arg(record->submodelName);
            else if (NestsTooDeep(*submodel))
                ReportNestingTooDeep();
            else if (submodel->HasErrors())
                ReportAtToken(msg::SubmodelSyntaxErrors).Arg(record->submodelName);
            else if (submodel->HasWarnings())
                ReportAtToken(msg::SubmodelWarnings).Arg(record->submodelName);
        }
        m_scanner->Accept(TokIdentifier);
    } else {
        ReportAtToken(msg::IdentifierExpected);
    }

    const TextPosition connectionsStart = Current().position;
    // Starts as an empty range and grows with each connection. If there are none, the message
    // about the node count still has a place to point to.
    record->connectionsPosition =
        TextPosition(connectionsStart.from, connectionsStart.from, connectionsStart.line, connectionsStart.column);
    std::size_t pinIndex = 0;
    while (IsNodeToken()) {
        // Null for a connection beyond the last pin or without a submodel. Such a connection is
        // parsed with no usage and without a comparison of kinds.
        const CommentedNodeRecord* pin =
            submodel && pinIndex < submodel->pins.size() ? submodel->pins[pinIndex] : nullptr;
        // The usage of the pin inside the submodel is passed to the node outside. A pin driven in
        // there thus counts as a driver here, and ParseNodeReference can report a second one on
        // the same node.
        const PositionedRef connection = ParseNodeReference(pin ? pin->usage : 0, true);
        // Other kinds were reported as no interface already.
        const int kind = connection.ref.kind;
        const bool through = kind == skBranchThrough || kind == skElementThrough;
        const bool node = kind == skNode || kind == skPole || kind == skReference;
        // Works in both directions: a node at a branch pin and a through variable at a node pin
        // are both reported.
        if (pin && (through || node) && through != pin->isBranch)
            ReportAt(msg::NodeConnectedToBranch, connection.position);
        record->connections.push_back(connection);
        record->connectionsPosition = RangeFrom(record->connectionsPosition);
        ++pinIndex;
        // The separator may be left out, as the loop only asks for another node token. Once
        // written, it has to be followed by a connection.
        if (m_scanner->Accept(TokComma, false) || m_scanner->Accept(TokMinus, false)) {
            if (!IsNodeToken()) {
                ReportAtToken(msg::IdentifierExpected);
                break;
            }
        }
    }
    // Surplus connections were counted too, so this finds too many as well as too few.
    if (submodel && pinIndex != submodel->pins.size())
        ReportAt(msg::NodeCountDiffers, record->connectionsPosition).Arg(record->submodelName);

    if (m_scanner->Accept(TokSlash, false)) {
        const TextPosition parametersStart = Current().position;
        // Parameters follow the '/' directly, but after a component only when a comma is written.
        bool parametersFollow = true;
        if (Current().kind == TokAmpersand) {
            const TextPosition componentStart = Current().position;
            m_scanner->Accept(TokAmpersand);
            if (Current().kind == TokIdentifier) {
                const std::string text = Current().text;
                const std::size_t dot = text.find('.');
                // Split at the first dot, so a further dot belongs to the component: a.b.c means
                // component b.c in catalog a.
                if (dot == std::string::npos) {
                    ReportAtToken(msg::InvalidComponentSpecification);
                } else {
                    // Kept even if the catalog or the component cannot be found below.
                    record->component = text;
                    const std::string catalogName = text.substr(0, dot);
                    const std::string componentName = text.substr(dot + 1);
                    const CCatalog* catalog = m_system->ResolveCatalog(catalogName, 1);
                    if (!catalog)
                        ReportAtToken(msg::CatalogNotFound).Arg(catalogName);
                    else if (catalog->GetErrorCount() > 0)
                        ReportAtToken(msg::CatalogSyntaxErrors).Arg(catalogName);
                    else if (!catalog->FindComponent(componentName))
                        ReportAtToken(msg::ComponentNotInCatalog).Arg(catalogName).Arg(componentName);
                }
                // Accepted after the lookups, because their messages are placed at this token.
                m_scanner->Accept(TokIdentifier);
            } else {
                ReportAtToken(msg::IdentifierExpected);
            }
            record->componentPosition = RangeFrom(componentStart);
            parametersFollow = m_scanner->Accept(TokComma, false);
        }
        if (parametersFollow)
            ParseInstanceParameters(*record, submodel);
        record->parametersPosition = RangeFrom(parametersStart);
    }

    // FinishStatement has to be the first operand, so that the ';' is consumed even without a
    // submodel. An instance without a submodel is dropped, because the tree below is built from
    // it.
    if (!FinishStatement() || !submodel) {
        RollBackStatement(mark);
        return;
    }
    CSystemInfo& system = *m_system;
    // The record is moved away here, which is why the submodel name is read from the stored
    // instance further down.
    StoreDeclaration(std::move(record), start, system.instances, skInstance);

    // The submodel's own tree follows the new entry, parents shifted to it.
    const auto entryIndex = static_cast<int32_t>(system.instanceTree.size());
    auto* entry = new InstanceTreeEntry;
    entry->instanceName = name;
    entry->submodelName = system.instances.back()->submodelName;
    entry->parent = 0;
    system.instanceTree.push_back(entry);
    // Entry 0 of the submodel is its own "#main" and is left out, since the new entry takes its
    // place.
    for (std::size_t i = 1; i < submodel->instanceTree.size(); ++i) {
        const InstanceTreeEntry* nested = submodel->instanceTree[i];
        auto* copy = new InstanceTreeEntry(*nested);
        copy->parent = nested->parent + entryIndex;
        system.instanceTree.push_back(copy);
    }
}

// name "=" value { "," name "=" value } | value { "," value }
void CMorvexParser::ParseInstanceParameters(InstanceRecord& instance, const CSystemInfo* submodel)
{
    // The first item decides for the whole list whether values are assigned by name or by
    // position.
    const bool named = Current().kind == TokIdentifier && m_scanner->GetKind(NextSlot) == TokEqual;
    instance.positional = named ? 0 : 1;
    const std::size_t formalCount = submodel ? submodel->formalParameters.size() : 0;
    std::size_t position = 0;
    bool surplusReported = false;
    do {
        const TextPosition start = Current().position;
        // Remembered for each value, so that one without a matching parameter can be taken out of
        // the second pass again.
        const std::size_t deferredBefore = GetDeferredCount();
        auto value = std::make_unique<IndexedValue>();
        if (named) {
            if (Current().kind != TokIdentifier) {
                ReportAtToken(msg::IdentifierExpected);
                break;
            }
            const std::string name = Current().text;
            m_scanner->Accept(TokIdentifier);
            m_scanner->Accept(TokEqual, true);
            ParseExpressionValue(value->value);
            // Without a submodel the index is -1 and no message follows, as the submodel itself
            // has been reported by ParseInstance.
            value->index = submodel ? FindNameNoCase(submodel->formalParameters, name) : -1;
            if (value->index < 0 && submodel)
                ReportAt(msg::ParameterNotInSubmodel, start).Arg(instance.submodelName);
        } else {
            ParseExpressionValue(value->value);
            // With two formal parameters the values 7, 8, 9 get the indexes 0, 1 and -1. Only the
            // first surplus value is reported, while the others are still read.
            value->index = position < formalCount ? static_cast<int32_t>(position) : -1;
            if (value->index < 0 && submodel && !surplusReported) {
                ReportAt(msg::TooManyParameterValues, RangeFrom(start)).Arg(instance.submodelName);
                surplusReported = true;
            }
            ++position;
        }
        value->position = RangeFrom(start);
        if (value->index < 0) {
            // The value is destroyed by the continue, so its queued entries have to go first.
            DropDeferredValues(deferredBefore);
            continue;
        }
        instance.parameterValues.push_back(value.release());
    } while (m_scanner->Accept(TokComma, false));
}

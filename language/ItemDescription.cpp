/*
 * Answers a text describing whatever lies at a byte offset of a parsed source, or an empty string
 * when there is nothing to tell. For a system, DescribeAt tries messages first, then local
 * submodels, then the item that FindItemAt reports, which goes to the describer for its kind. The
 * describers look at the references and values inside a record before they fall back to a text
 * about the whole record. Names inside a value are found by scanning its text again and resolving
 * them in the system. The overload for a problem also covers the commands behind the system's
 * body.
 */
#include "language/ItemDescription.h"

#include <string>

#include "language/InputDevice.h"
#include "language/MessageTable.h"
#include "language/ParseResultsExternal.h"
#include "language/ParserSupport.h"
#include "language/Scanner.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

// An entry of a null-terminated name list, "" outside it.
const char* ListNameAt(const char* const* list, int count, int index)
{
    return index >= 0 && index < count && list[index] ? list[index] : "";
}

std::string Fill(int entry, const std::string& first, const std::string& second = {},
                 const std::string& third = {})
{
    // The entry is copied because the formatter fills the string in place, and the table's own
    // text has to keep its placeholders.
    std::string text = GetMessageTableEntry(entry);
    utils::Formatter(&text).Arg(first).Arg(second).Arg(third);
    return text;
}

// " ... " and the item's own description, when it has one.
std::string WithDescription(std::string line, const CSystemInfo& system, const SymbolRef& ref)
{
    const std::string description = system.GetSymbolDescription(ref);
    if (!description.empty())
        line += " ... " + description;
    return line;
}

bool DescribeReferenceAt(std::string& out, int offset, const CSystemInfo& system, const PositionedRef& reference)
{
    // The result says whether the offset lies on the reference, not whether a text was found. An
    // ambiguous reference gives true with an empty text, which keeps the caller from describing
    // the whole record instead.
    if (!reference.position.Holds(offset))
        return false;
    out = DescribeSymbol(system, reference.ref);
    return true;
}

bool DescribeValueIfHolds(std::string& out, int offset, const CSystemInfo& system, const SourceValue& value)
{
    // As with references, true may come with an empty text, for instance when the offset is on a
    // number within the value.
    if (!value.position.Holds(offset))
        return false;
    out = DescribeValueAt(system, value, offset);
    return true;
}

// The part of a "before; after" kind description that applies.
std::string ShortenedKindDescription(const std::string& text, bool after)
{
    // From "a;b" the flag picks "b" when set and "a" otherwise; a text without a semicolon serves
    // both cases.
    const size_t separator = text.find(';');
    if (separator == std::string::npos)
        return text;
    return after ? text.substr(separator + 1) : text.substr(0, separator);
}

}  // namespace

// ---- References and values --------------------------------------------------------------

std::string DescribeSymbol(const CSystemInfo& system, const SymbolRef& ref)
{
    if (ref.kind == skNone || ref.kind == skAmbiguous)
        return {};
    std::string line = system.GetSymbolName(ref, true, "?");
    if (line.empty())
        line = "?";
    // Null for other kinds of symbol as well as for a definition that is not found; the tests
    // below rely on that.
    const ParameterItem* definition = ref.kind == skDefinition ? system.GetVariableDefinition(ref) : nullptr;
    if (definition)
        line += " = " + definition->value.text;

    bool after = false;
    // Nodes take the second half of their kind description once their usage is non-zero;
    // definitions take it when their value is constant.
    if (ref.kind == skNode || ref.kind == skNodeDiff) {
        const NodeRecord* node = system.GetNodeRecord(ref);
        after = node && node->usage != 0;
    } else if (ref.kind == skDefinition) {
        after = definition && definition->value.isConstant;
    }
    line += " ... " + ShortenedKindDescription(GetSymbolKindDescription(ref.kind), after);

    if (ref.kind == skElement) {
        if (const ElementRecord* element = system.GetElement(ref))
            line += std::string(" of type ") + ListNameAt(ElementTypeNames, ElementTypeCount, element->type);
    } else if (ref.kind == skBlock) {
        if (const BlockRecord* block = system.GetBlock(ref))
            line += std::string(" of type ") + ListNameAt(BlockTypeNames, BlockTypeCount, block->type);
    } else if (ref.kind == skUserFunction) {
        if (const FunctionRecord* function = system.GetFunction(ref))
            line += std::string(" of type ") + ListNameAt(FunctionNames, FunctionCount, function->type);
    } else if (ref.kind == skBuiltinFunction && ref.index >= 0 && ref.index < FunctionCount) {
        // Function descriptions lie one after another in the message table, so the function index
        // is simply added to the start.
        line += std::string(" - ") + GetMessageTableEntry(FunctionDescriptionStart + ref.index);
    }
    return WithDescription(line, system, ref);
}

std::string DescribeValueAt(const CSystemInfo& system, const SourceValue& value, int offset)
{
    if (!value.position.Holds(offset) || value.text.empty())
        return {};
    // The value's text is a copy of its source characters, so offsets map
    // one to one; a scanner without error processor reports nothing.
    const int relative = offset - value.position.from;
    // Either the missing name or the non-zero time is enough to keep the constructor from asking
    // for a file's modification time.
    CMemoryInputDevice device(value.text, nullptr, 1);
    CScanner scanner(&device);
    while (scanner.GetKind() != TokEndOfText) {
        const ScanToken& token = scanner.Current();
        // Tokens come in text order, so one that starts past the offset means the offset fell in a
        // gap between tokens. For "gain*fs" at offset 100 and a query at 106, relative is 6; gain
        // and * end before it and fs, covering 5 to 7, is taken.
        if (token.position.from > relative)
            break;
        if (relative < token.position.to) {
            if (token.kind != TokIdentifier && token.kind != TokMetaIdentifier)
                return {};
            // Resolution only reads the system; the interface is not const.
            CSystemInfo& resolver = const_cast<CSystemInfo&>(system);
            // An empty range at the queried offset, though line and column remain those of the
            // start of the value.
            const TextPosition where(offset, offset, value.position.line, value.position.column);
            // Looking one token ahead tells a call from a variable: in "f(x)" the name f is looked
            // up as a function and x as a variable.
            const SymbolRef ref = scanner.GetKind(NextSlot) == TokLeftParen
                                      ? resolver.LookupFunction(token.text, value.position.from, where, nullptr)
                                      : resolver.ResolveVariable(token.text, value.position.from, where, nullptr);
            return DescribeSymbol(system, ref);
        }
        scanner.Advance();
    }
    return {};
}

// ---- Record describers ---------------------------------------------------------------------

std::string DescribeElement(int offset, const CSystemInfo& system, int index)
{
    const ElementRecord* element = At(system.elements, index);
    if (!element)
        return {};
    std::string out;
    // The chain stops at the first part holding the offset and leaves that part's text in out, so
    // where parts overlap the earlier one wins.
    if (DescribeReferenceAt(out, offset, system, element->firstTerminal) ||
        DescribeReferenceAt(out, offset, system, element->secondTerminal) ||
        DescribeReferenceAt(out, offset, system, element->seriesElement) ||
        DescribeValueIfHolds(out, offset, system, element->value) ||
        DescribeValueIfHolds(out, offset, system, element->SecondValue()))
        return out;
    const std::string line = Fill(describe::ElementOfType, ListNameAt(ElementTypeNames, ElementTypeCount, element->type),
                                  ListNameAt(ElementTypeDescriptions, ElementTypeCount, element->type));
    // The item's own description is looked up by kind and index, hence the reference built here
    // from the position in the table.
    return WithDescription(line, system, SymbolRef(skElement, index));
}

std::string DescribeCoupling(int offset, const CSystemInfo& system, int index)
{
    const CouplingRecord* coupling = At(system.couplings, index);
    if (!coupling)
        return {};
    std::string out;
    if (DescribeReferenceAt(out, offset, system, coupling->firstInductor) ||
        DescribeReferenceAt(out, offset, system, coupling->secondInductor) ||
        DescribeValueIfHolds(out, offset, system, coupling->value))
        return out;
    // Just the type name is passed here; couplings bring no separate description of the type as
    // elements and blocks do.
    const std::string line = Fill(describe::CouplingOfType, ListNameAt(CouplingTypeNames, CouplingTypeCount, coupling->type));
    return WithDescription(line, system, SymbolRef(skCoupling, index));
}

std::string DescribeBlock(int offset, const CSystemInfo& system, int index)
{
    const BlockRecord* block = At(system.blocks, index);
    if (!block)
        return {};
    std::string out;
    if (DescribeReferenceAt(out, offset, system, block->output) ||
        DescribeReferenceAt(out, offset, system, block->input) ||
        DescribeReferenceAt(out, offset, system, block->numerator) ||
        DescribeReferenceAt(out, offset, system, block->denominator) ||
        DescribeValueIfHolds(out, offset, system, block->expression) ||
        DescribeValueIfHolds(out, offset, system, block->gain))
        return out;
    // Unlike element descriptions, these come from the message table. The type is checked before
    // it is added to the start, as a bad one would select an unrelated entry.
    const char* description =
        block->type >= 0 && block->type < BlockTypeCount ? GetMessageTableEntry(BlockDescriptionStart + block->type) : "";
    const std::string line =
        Fill(describe::BlockOfType, ListNameAt(BlockTypeNames, BlockTypeCount, block->type), description);
    return WithDescription(line, system, SymbolRef(skBlock, index));
}

std::string DescribeDefinition(int offset, const CSystemInfo& system, int index)
{
    const ParameterItem* definition = At(system.definitions, index);
    if (!definition)
        return {};
    std::string out;
    // Returns even when out is empty, so an offset on a number inside the value does not get the
    // general text below.
    if (DescribeValueIfHolds(out, offset, system, definition->value))
        return out;
    return GetMessageTableEntry(definition->value.isConstant ? describe::Parameter : describe::EvaluatedVariable);
}

std::string DescribeUserFunction(int offset, const CSystemInfo& system, int index)
{
    const FunctionRecord* function = At(system.functions, index);
    if (!function)
        return {};
    for (int i = 0; i < static_cast<int>(function->namedValues.size()); ++i) {
        // The position in namedValues doubles as the index into AllFunctionParameterNames, so the
        // two must keep the same order.
        const SourceValue* value = function->namedValues[i];
        if (!value || !value->position.Holds(offset))
            continue;
        // A symbol under the offset has priority; on a number or operator the name of the
        // parameter is given instead of an empty text.
        const std::string under = DescribeValueAt(system, *value, offset);
        if (!under.empty())
            return under;
        return Fill(describe::StandardParameter,
                    ListNameAt(AllFunctionParameterNames, AllFunctionParameterCount, i));
    }
    // Positional values have no such fallback: an offset on something other than a resolvable name
    // gives an empty text.
    for (const SourceValue* value : function->positionalValues)
        if (value && value->position.Holds(offset))
            return DescribeValueAt(system, *value, offset);
    const char* description = function->type >= 0 && function->type < FunctionCount
                                  ? GetMessageTableEntry(FunctionDescriptionStart + function->type)
                                  : "";
    return Fill(describe::UserFunctionOfType, ListNameAt(FunctionNames, FunctionCount, function->type), description);
}

std::string DescribeSubmodelInstance(int offset, const CSystemInfo& system, int index)
{
    const InstanceRecord* instance = At(system.instances, index);
    if (!instance)
        return {};
    // May be null when the name is not found, so the branches below test it before they use it.
    const CSystemInfo* submodel = system.FindSubmodel(instance->submodelName);

    if (instance->submodelNamePosition.Holds(offset)) {
        std::string line = std::string(GetMessageTableEntry(describe::Submodel)) + " " + instance->submodelName;
        if (submodel) {
            const std::string nameText = submodel->GetName();
            const std::string title = submodel->GetTitle();
            // With both parts present the line reads like "Submodel amp: name (title)", where the
            // first word comes from the message table.
            if (!nameText.empty())
                line += ": " + nameText;
            if (!title.empty())
                line += " (" + title + ")";
        }
        return line;
    }

    if (instance->connectionsPosition.Holds(offset)) {
        for (size_t i = 0; i < instance->connections.size(); ++i) {
            if (!instance->connections[i].position.Holds(offset))
                continue;
            // Connections and pins are matched by position: connection i belongs to pin i. A
            // connection without a matching pin gives an empty text.
            const CommentedNodeRecord* pin = submodel ? At(submodel->pins, static_cast<int>(i)) : nullptr;
            if (!pin)
                return {};
            const SymbolRef pinRef(pin->isBranch ? skBranch : skPole, static_cast<int>(i));
            // The pin's description is looked up in the submodel, since the index in pinRef counts
            // the submodel's pins and would mean something else in the enclosing system.
            return WithDescription(pin->name, *submodel, pinRef);
        }
        // Between two connections the answer is empty; it does not fall back to the text about the
        // instance.
        return {};
    }

    if (instance->componentPosition.Holds(offset)) {
        // The catalogue name ends at the first dot, so "lib.part.x" asks for the catalogue "lib".
        const size_t dot = instance->component.find('.');
        if (dot == std::string::npos)
            return GetMessageTableEntry(describe::InvalidComponent);
        const std::string catalogName = instance->component.substr(0, dot);
        if (const CCatalog* catalog = system.FindHeldCatalog(catalogName))
            return Fill(describe::ComponentFromCatalog, catalog->path);
        return Fill(describe::CatalogNotFound, catalogName);
    }

    if (instance->parametersPosition.Holds(offset)) {
        for (const IndexedValue* item : instance->parameterValues) {
            if (!item || !item->position.Holds(offset))
                continue;
            // Inside the item but outside its value, the offset must be on the rest of the
            // assignment, such as the parameter name, and the formal parameter is described.
            if (item->value.position.Holds(offset))
                return DescribeValueAt(system, item->value, offset);
            const ParameterItem* formal = submodel ? At(submodel->formalParameters, item->index) : nullptr;
            if (!formal)
                return {};
            // Shows the value text stored with the formal parameter in the submodel, not the one
            // this instance assigns.
            return WithDescription(formal->name + " = " + formal->value.text, *submodel,
                                   SymbolRef(skFormalParameter, item->index));
        }
        return {};
    }

    // Reached when the offset is in none of the four ranges above, for example on the instance
    // name. The path stays empty if the submodel was not found.
    return Fill(describe::SubmodelInstance, instance->name, instance->submodelName,
                submodel ? submodel->GetPath() : std::string());
}

// ---- Whole texts -----------------------------------------------------------------------------

std::string DescribeAt(const CSystemInfo& system, int offset)
{
    // Messages come first so that an error is not hidden by the item it belongs to; among
    // overlapping ones the first in the list is given.
    for (const MessageRecord& message : system.messages)
        if (message.position.Holds(offset))
            return message.text;

    for (size_t i = 0; i < system.localSubmodelDeclarations.size(); ++i) {
        const LocalSubmodelRecord* declaration = system.localSubmodelDeclarations[i];
        if (declaration && declaration->position.Holds(offset)) {
            // Declarations and local submodels are parallel lists sharing an index. The offset is
            // passed on unchanged, so positions in a local submodel count from the start of the
            // same text.
            const CSystemInfo* local = At(system.localSubmodels, static_cast<int>(i));
            return local ? DescribeAt(*local, offset) : std::string();
        }
    }

    // The system found may differ from the one asked, and the index is valid in that system's
    // tables alone, which is why the describers below receive item.system.
    const ItemAt item = system.FindItemAt(offset);
    if (!item.system)
        return {};
    const int index = item.ref.index;
    switch (item.ref.kind) {
    case skElement: return DescribeElement(offset, *item.system, index);
    case skCoupling: return DescribeCoupling(offset, *item.system, index);
    case skBlock: return DescribeBlock(offset, *item.system, index);
    case skDefinition: return DescribeDefinition(offset, *item.system, index);
    case skUserFunction: return DescribeUserFunction(offset, *item.system, index);
    case skInstance: return DescribeSubmodelInstance(offset, *item.system, index);
    default: return {};
    }
}

std::string DescribeAt(const CProblemInfo& problem, int offset)
{
    const CSystemInfo* system = problem.system;
    if (!system)
        return {};
    // Offsets before the end of the body, including those ahead of its start, are left entirely to
    // the system overload.
    if (system->bodyPosition.IsValid() && offset < system->bodyPosition.to)
        return DescribeAt(*system, offset);
    // The system overload is not called for offsets behind the body, so its messages have to be
    // searched here as well.
    for (const MessageRecord& message : system->messages)
        if (message.position.Holds(offset))
            return message.text;

    // Gives the commands a way to describe symbols and values of this system through the functions
    // above.
    const CSystemDescriber describer(*system);
    for (size_t i = 0; i < problem.commands.size(); ++i) {
        const CSectionCommand* command = problem.commands[i];
        if (!command)
            continue;
        // Stopping early relies on the commands being sorted by their start position.
        if (command->position.from > offset)
            break;
        if (command->position.Holds(offset)) {
            std::string out;
            // The index passed on counts null entries too, so it is the command's place in
            // problem.commands.
            return command->Describe(out, offset, &describer, static_cast<int>(i));
        }
    }
    return {};
}

// ---- CSystemDescriber -------------------------------------------------------------------------

std::string CSystemDescriber::DescribeSymbol(const SymbolRef& ref) const
{
    // The leading :: is needed: inside the class the plain name finds the member, which hides the
    // function taking a system.
    return ::DescribeSymbol(m_system, ref);
}

std::string CSystemDescriber::DescribeValueAt(const SourceValue& value, int offset) const
{
    return ::DescribeValueAt(m_system, value, offset);
}

std::string CSystemInfo::DescribeAt(int offset) const
{
    // The type of *this picks the overload, here the one for a system; CProblemInfo reaches the
    // other in the same way.
    return ::DescribeAt(*this, offset);
}

std::string CProblemInfo::DescribeAt(int offset) const
{
    return ::DescribeAt(*this, offset);
}

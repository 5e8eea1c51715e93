// Names and references: resolution of written names into SymbolRef and back.
#include "language/ParserNames.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "language/ParserSupport.h"
#include "language/Vocabulary.h"
#include "utils/Convert.h"

namespace {

// The largest offset, so StartsBefore and EndsBefore accept any ordinary text position against it.
// It switches the order rule off, for instance for references into an instance that is already
// declared.
constexpr int AllVisible = INT_MAX;

// Returns a formatter on which the callers chain their arguments without a test. With errors null
// it is built on a null target, and that is how a silent lookup such as the one in ParseInductor
// runs through the same code without giving a message.
utils::Formatter Report(IMorvexErrorProcessor* errors, MessageCode code, const TextPosition& position)
{
    return utils::Formatter(errors ? errors->ReportError(code, position) : nullptr);
}

// Cuts at each dot and keeps empty pieces: "X1.R1" gives X1 and R1, "a." gives a and an empty
// segment, and empty text gives one empty segment. There is thus at least one segment, which the
// unsigned size() - i in SplitName depends on.
std::vector<std::string> SplitSegments(const std::string& text)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        segments.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return segments;
        start = dot + 1;
    }
}

// Puts the dots back from segment first onward: X1, F1, x3 with first 1 gives "F1.x3".
std::string JoinSegments(const std::vector<std::string>& segments, std::size_t first)
{
    std::string joined;
    for (std::size_t i = first; i < segments.size(); ++i) {
        if (i > first)
            joined += '.';
        joined += segments[i];
    }
    return joined;
}

// The entry below the system itself on the path to entry.
int TopLevelEntry(const CSystemInfo& system, int entry)
{
    // Each step must lead to a smaller entry number, so a tree whose parent numbers do not
    // decrease ends the walk instead of looping. With entry 5 under 2 and entry 2 under 0, the
    // result for 5 is 2.
    while (entry > 0) {
        const InstanceTreeEntry* e = At(system.instanceTree, entry);
        if (!e || e->parent <= 0 || e->parent >= entry)
            return entry;
        entry = e->parent;
    }
    return entry;
}

// Inside an instance the text order of the submodel does not apply: before
// the instance's declaration nothing in it is visible, after it everything.
int OffsetInInstance(const CSystemInfo& system, int instance, int referenceOffset)
{
    // Entry 0 is the system itself, where the written offset applies as it stands.
    if (instance == 0)
        return referenceOffset;
    // Only the outermost instance is declared in this system's own text, so a nested one is judged
    // by the position of its top-level ancestor. With that declaration at 200, a reference at 150
    // gets offset 0 and one at 250 gets AllVisible. Without a record the answer is AllVisible too.
    const int ordinal = system.TopLevelInstanceOrdinal(TopLevelEntry(system, instance));
    const InstanceRecord* record = At(system.instances, ordinal);
    return record && referenceOffset < record->position.from ? 0 : AllVisible;
}

// The two order tests differ for a reference inside the item's own statement. For an item from 10
// to 30 and a reference at 20, StartsBefore holds and EndsBefore does not, so an item tested with
// EndsBefore is not visible in its own value.
bool StartsBefore(const ItemRecord& item, int offset) { return item.position.from < offset; }
bool EndsBefore(const ItemRecord& item, int offset) { return item.position.to <= offset; }

// 'x' followed by digits only.
bool IsStateVariableSuffix(const std::string& text)
{
    // At least one digit is required: "x3" and "X12" pass, "x" and "x3a" do not.
    if (text.size() < 2 || (text[0] != 'x' && text[0] != 'X'))
        return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Gathers the matches from all tables before anything is decided, because a name counts as
// resolved only when exactly one reference was found. The flags record why a match was turned
// down; ResolveVariable reads them only when found is empty.
struct Candidates {
    std::vector<SymbolRef> found;
    bool invalidPrefix = false;
    bool precedes = false;
    bool reported = false;  // a message about the kind of the item was given
    int instance = 0;

    // Stamps the current instance on the reference, so instance has to be set before collecting
    // starts. The extra number is used for the state number of a transfer block.
    void Add(int kind, int index, int extra = 0) { found.emplace_back(kind, index, instance, extra); }
    // Adds when visible, otherwise remembers that the name was met too early.
    void AddVisible(bool visible, int kind, int index)
    {
        if (visible)
            Add(kind, index);
        else
            precedes = true;
    }
};

// Decides what an element name means under the given prefix. The class of the element settles
// which prefixes are allowed and which of its two quantities, across or through, has to obey the
// order rule.
void CollectElement(const ElementRecord& element, int index, int prefix, int offset, const TextPosition& position,
                    IMorvexErrorProcessor* errors, Candidates& c)
{
    const bool classZ = IsClassZElementType(element.type);
    const bool visible = EndsBefore(element, offset);
    switch (prefix) {
    case pfNone:
        c.AddVisible(visible, skElement, index);
        return;
    case pfV:
        // The across quantity of a class Z element is visible only after its statement, while that
        // of other elements may be used earlier. The through quantity below follows the opposite
        // rule.
        c.AddVisible(!classZ || visible, skElementAcross, index);
        return;
    case pfI:
        c.AddVisible(classZ || visible, skElementThrough, index);
        return;
    case pfVD:
    case pfJ:
        if (!classZ) {
            c.Add(prefix == pfVD ? skElementAcrossDiff : skSourceJ, index);
        } else {
            // The message is given at once, and reported keeps ResolveVariable from adding a
            // second, vaguer one when no other table supplies a match.
            Report(errors, msg::ClassYElementExpected, position);
            c.reported = true;
        }
        return;
    case pfID:
    case pfE:
        if (classZ) {
            c.Add(prefix == pfID ? skElementThroughDiff : skSourceE, index);
        } else {
            Report(errors, msg::ClassZElementExpected, position);
            c.reported = true;
        }
        return;
    default:
        // Works only while the prefix numbers and the symbol kinds run in the same order: pfRadV
        // is 19, two past pfModV, and so gives skElementAcrossMod + 2.
        if (prefix >= pfModV && prefix <= pfImV)
            c.Add(skElementAcrossMod + (prefix - pfModV), index);
        else if (prefix >= pfModI && prefix <= pfImI)
            c.Add(skElementThroughMod + (prefix - pfModI), index);
        else
            c.invalidPrefix = true;
    }
}

// Looks the name up in every table of one system without stopping at the first hit, so that a name
// used in two tables shows up as ambiguous. The system may be a submodel; position then still
// refers to the place of the written reference.
void CollectCandidates(const CSystemInfo& system, const std::string& name, int prefix, int offset,
                       const TextPosition& position, IMorvexErrorProcessor* errors, Candidates& c)
{
    const bool plain = prefix == pfNone;

    // The reference node is in no table, so it is matched by its text. Its plain, V and VD forms
    // all give skReference.
    if (name == "0") {
        if (plain || prefix == pfV || prefix == pfVD)
            c.Add(skReference, 0);
        else
            c.invalidPrefix = true;
    }

    // SplitName leaves a dot in the name only in front of a transfer block's state. "F1.x3" gives
    // skBtState with the index of F1 and 3 as the extra number; "F1.y" gives a message instead.
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        const int block = FindNameNoCase(system.blocks, name.substr(0, dot));
        if (block >= 0 && system.blocks[static_cast<std::size_t>(block)]->type == btBT) {
            const std::string rest = name.substr(dot + 1);
            if (IsStateVariableSuffix(rest)) {
                c.Add(skBtState, block, utils::StringToInt(rest.substr(1)));
            } else {
                Report(errors, msg::InvalidStateVariable, position);
                c.reported = true;
            }
        }
    }

    // The order of this list has to match the consecutive kinds that start at skTime, because the
    // kind is computed as skTime + i.
    static const char* const Globals[] = {"time", "freq", "temp"};
    for (int i = 0; i < 3; ++i) {
        if (utils::EqualsNoCase(name, Globals[i])) {
            if (plain)
                c.Add(skTime + i, 0);
            else
                c.invalidPrefix = true;
        }
    }

    if (const int pin = FindNameNoCase(system.pins, name); pin >= 0) {
        if (system.pins[static_cast<std::size_t>(pin)]->isBranch) {
            if (plain)
                c.Add(skBranch, pin);
            else if (prefix == pfI)
                c.Add(skBranchThrough, pin);
            else if (prefix == pfID)
                c.Add(skBranchThroughDiff, pin);
            else
                c.invalidPrefix = true;
        } else {
            if (plain || prefix == pfV)
                c.Add(skPole, pin);
            else if (prefix == pfVD)
                c.Add(skPoleDiff, pin);
            else
                c.invalidPrefix = true;
        }
    }

    // A formal parameter has no text order inside its system. It is hidden only at offset 0, the
    // value OffsetInInstance returns for a reference that stands before the instance's
    // declaration.
    if (const int formal = FindNameNoCase(system.formalParameters, name); formal >= 0) {
        if (plain)
            c.AddVisible(offset != 0, skFormalParameter, formal);
        else
            c.invalidPrefix = true;
    }

    // Nodes are visible regardless of position. The MOD to IM forms map by distance: DB is one
    // past MOD, so it gives skNodeMod + 1.
    if (const int node = FindNameNoCase(system.nodes, name); node >= 0) {
        switch (prefix) {
        case pfNone:
        case pfV: c.Add(skNode, node); break;
        case pfVD: c.Add(skNodeDiff, node); break;
        case pfBS: c.Add(skBsNode, node); break;
        case pfMod: case pfDb: case pfRad: case pfDeg: case pfRe: case pfIm:
            c.Add(skNodeMod + (prefix - pfMod), node);
            break;
        default: c.invalidPrefix = true;
        }
    }

    if (const int element = FindNameNoCase(system.elements, name); element >= 0)
        CollectElement(*system.elements[static_cast<std::size_t>(element)], element, prefix, offset, position,
                       errors, c);

    // Items named without a prefix only; the flag says whether the order rule
    // counts from the end of the statement (true) or from its start.
    auto collectPlain = [&](const auto& records, int kind, bool fromEnd, bool ordered) {
        const int index = FindNameNoCase(records, name);
        if (index < 0)
            return;
        // A prefix makes the match unusable but is only remembered, since another table may still
        // hold an item of the same name that accepts it.
        if (!plain) {
            c.invalidPrefix = true;
            return;
        }
        const ItemRecord& item = *records[static_cast<std::size_t>(index)];
        const bool visible = !ordered || (fromEnd ? EndsBefore(item, offset) : StartsBefore(item, offset));
        c.AddVisible(visible, kind, index);
    };
    // Couplings are exempt from the order rule. Definitions count from the end of their statement,
    // which keeps a definition from using itself in its value; the other lists count from the
    // start.
    collectPlain(system.blocks, skBlock, false, true);
    collectPlain(system.couplings, skCoupling, false, false);
    collectPlain(system.definitions, skDefinition, true, true);
    collectPlain(system.instances, skInstance, false, true);
    collectPlain(system.events, skEvent, false, true);
    collectPlain(system.intervals, skInterval, false, true);
}

}  // namespace

int FindNamePrefix(const std::string& text)
{
    // Only the single prefixes are tried here, as the text is one segment. The two-part ones such
    // as MOD.V are put together in SplitName.
    for (int i = pfV; i <= pfSlo; ++i)
        if (utils::EqualsNoCase(text, SymbolPrefixNames[i]))
            return i;
    return pfNone;
}

SplitNameResult SplitName(const CSystemInfo& system, const std::string& text, const TextPosition& position,
                          IMorvexErrorProcessor* errors)
{
    const std::vector<std::string> segments = SplitSegments(text);
    SplitNameResult result;
    std::size_t i = 0;
    // A lone segment is not tried as a prefix, so an item named V can still be written as just
    // "V". With more segments, the prefix reading wins over an instance or block of the same name.
    if (segments.size() > 1) {
        const int prefix = FindNamePrefix(segments[0]);
        if (prefix >= 0) {
            result.prefix = prefix;
            i = 1;
            // The third segment is required so that "MOD.V" still means MOD of an item named V. In
            // "RAD.V.R1", pfRad is two past pfMod, so the prefix becomes pfModV + 2, which is
            // pfRadV, and the name starts at R1.
            if (prefix >= pfMod && prefix <= pfIm && segments.size() > 2) {
                if (utils::EqualsNoCase(segments[1], "V")) {
                    result.prefix = pfModV + (prefix - pfMod);
                    i = 2;
                } else if (utils::EqualsNoCase(segments[1], "I")) {
                    result.prefix = pfModI + (prefix - pfMod);
                    i = 2;
                }
            }
        }
    }

    // Two things move together in the walk: entry is the place in the instance tree of the outer
    // system, and current is the system whose tables apply there. The tree searched is that of the
    // outer system at every level.
    int entry = 0;
    const CSystemInfo* current = &system;
    while (segments.size() - i > 1) {
        const std::string& segment = segments[i];
        // 'block.x3' stays one name.
        const int block = FindNameNoCase(current->blocks, segment);
        if (block >= 0 && current->blocks[static_cast<std::size_t>(block)]->type == btBT)
            break;
        int child = -1;
        // Entry 0 is the system itself, so the search starts at 1. Comparing the parent as well
        // keeps equal instance names on different levels apart.
        for (std::size_t k = 1; k < system.instanceTree.size(); ++k) {
            const InstanceTreeEntry* e = system.instanceTree[k];
            if (e && e->parent == entry && utils::EqualsNoCase(e->instanceName, segment)) {
                child = static_cast<int>(k);
                break;
            }
        }
        const CSystemInfo* next = child > 0 ? system.GetSubsystem(child) : nullptr;
        if (!next) {
            Report(errors, msg::SubmodelNotDefined, position).Arg(segment);
            // The prefix found so far is dropped too, so callers have to test valid before they
            // use any other field.
            return {};
        }
        entry = child;
        current = next;
        ++i;
    }
    result.valid = true;
    // "I.X1.X2.R1" ends with prefix pfI, the entry of X2 below X1 and the name R1. "X1.F1.x3" with
    // a transfer block F1 ends with the entry of X1 and the name "F1.x3".
    result.name = JoinSegments(segments, i);
    result.instance = entry;
    return result;
}

// Splits the written text, picks the system the path leads to, converts the offset for that system
// and collects matches there. Failure gives a reference of kind skNone and at most a message; with
// errors null the caller learns of it only from the kind.
SymbolRef CSystemInfo::ResolveVariable(const std::string& text, int referenceOffset, const TextPosition& position,
                                       IMorvexErrorProcessor* errors)
{
    // These two special names belong to no table, so they are answered before the text is split.
    if (utils::EqualsNoCase(text, "!xall"))
        return SymbolRef(skXAll, 0);
    if (utils::EqualsNoCase(text, "!xmax"))
        return SymbolRef(skXMax, 0);

    const SplitNameResult split = SplitName(*this, text, position, errors);
    if (!split.valid)
        return {};
    const CSystemInfo* system = GetSubsystem(split.instance);
    if (!system) {
        Report(errors, msg::IdentifierNotDefined, position).Arg(text);
        return {};
    }
    const int offset = OffsetInInstance(*this, split.instance, referenceOffset);

    Candidates c;
    // Add copies this into each reference, so it must be set before the collecting call.
    c.instance = split.instance;
    CollectCandidates(*system, split.name, split.prefix, offset, position, errors, c);

    // One usable match wins even if other tables set a flag. If "a" is both a node and a block,
    // "V.a" gives the node, because the block only sets invalidPrefix.
    if (c.found.size() == 1)
        return c.found.front();
    if (c.found.size() > 1) {
        Report(errors, msg::AmbiguousIdentifier, position);
        // Ambiguity has its own kind rather than skNone, so a caller such as ParseDefinition,
        // which only asks whether a name is taken, still sees it as taken.
        return SymbolRef(skAmbiguous, 0, split.instance);
    }
    // A message about the item's kind already says what is wrong.
    if (!c.reported) {
        // When several reasons apply, a wrong prefix is named before a too early reference, and
        // "not defined" is left for names that met no match.
        if (c.invalidPrefix)
            Report(errors, msg::InvalidPrefix, position);
        else if (c.precedes)
            Report(errors, msg::ReferencePrecedesSpecification, position).Arg(text);
        else
            Report(errors, msg::IdentifierNotDefined, position).Arg(text);
    }
    return {};
}

// Built-in names are tried first and without regard to case, so they hide a user function of the
// same name. User functions can be reached through instance segments but take no prefix.
SymbolRef CSystemInfo::LookupFunction(const std::string& text, int referenceOffset, const TextPosition& position,
                                      IMorvexErrorProcessor* errors)
{
    for (int i = 0; FunctionNames[i]; ++i)
        if (utils::EqualsNoCase(text, FunctionNames[i]))
            return SymbolRef(skBuiltinFunction, i);

    const SplitNameResult split = SplitName(*this, text, position, errors);
    if (!split.valid)
        return {};
    if (split.prefix != pfNone) {
        Report(errors, msg::InvalidPrefix, position);
        return {};
    }
    const CSystemInfo* system = GetSubsystem(split.instance);
    const int index = system ? FindNameNoCase(system->functions, split.name) : -1;
    if (index < 0) {
        Report(errors, msg::FunctionNotDefined, position).Arg(text);
        return {};
    }
    // The order rule for functions includes the start of the statement: a function at 100 can be
    // referenced from offset 100 onward.
    const int offset = OffsetInInstance(*this, split.instance, referenceOffset);
    if (offset == AllVisible || offset >= system->functions[static_cast<std::size_t>(index)]->position.from)
        return SymbolRef(skUserFunction, index, split.instance);
    Report(errors, msg::ReferencePrecedesSpecification, position).Arg(text);
    return {};
}

SymbolRef ResolveOperatorFunctionRef(const CSystemInfo& system, const std::string& text,
                                     const TextPosition& position, IMorvexErrorProcessor* errors)
{
    int prefix = pfNone;
    std::string name = text;
    // Operator functions are looked up in this system alone and without an order rule. What stands
    // before the first dot must therefore be a prefix; an instance name there gives InvalidPrefix.
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
        prefix = FindNamePrefix(text.substr(0, dot));
        if (prefix < 0) {
            Report(errors, msg::InvalidPrefix, position);
            return {};
        }
        name = text.substr(dot + 1);
    }
    const int index = FindNameNoCase(system.operatorFunctions, name);
    if (index < 0) {
        Report(errors, msg::FunctionNotDefined, position).Arg(text);
        return {};
    }
    int kind;
    // The name was looked up first, so an unknown name is reported as such whatever its prefix. A
    // known function with a prefix such as V ends in the default case.
    switch (prefix) {
    case pfNone: kind = skOperatorFunction; break;
    case pfStep: kind = skOperatorFunctionStep; break;
    case pfMod: case pfDb: case pfRad: case pfDeg: case pfRe: case pfIm:
        kind = skOperatorFunctionMod + (prefix - pfMod);
        break;
    case pfDel: kind = skOperatorFunctionDel; break;
    case pfSlo: kind = skOperatorFunctionSlo; break;
    default:
        Report(errors, msg::InvalidPrefix, position);
        return {};
    }
    return SymbolRef(kind, index);
}

bool CheckSymbolReferenceKind(const CSystemInfo& system, const SymbolRef& ref)
{
    if (ref.kind == skElement || ref.kind == skInstance)
        return true;
    if (ref.kind != skBlock)
        return false;
    // Implicit equations share the block list with real blocks and are told apart by isEquation; a
    // missing record is refused as well.
    const BlockRecord* block = system.GetBlock(ref);
    return block && !block->isEquation;
}

// ---- Names of references -------------------------------------------------------------

namespace {

// The prefix a kind is written with; -1 for none.
int PrefixOfKind(int kind)
{
    // The counterpart of the kind choices made when names are resolved. A new prefixed kind has to
    // be entered in both places, or its written name will not resolve back to it.
    switch (kind) {
    case skNodeDiff: case skReferenceDiff: case skPoleDiff: case skElementAcrossDiff: return pfVD;
    case skBranchThrough: case skElementThrough: return pfI;
    case skBranchThroughDiff: case skElementThroughDiff: return pfID;
    case skElementAcross: return pfV;
    case skSourceE: return pfE;
    case skSourceJ: return pfJ;
    case skBsNode: return pfBS;
    case skOperatorFunctionStep: return pfStep;
    case skOperatorFunctionDel: return pfDel;
    case skOperatorFunctionSlo: return pfSlo;
    default: break;
    }
    // The ranges rely on kinds and prefixes being numbered in the same order: skNodeMod + 2 gives
    // pfMod + 2, which is pfRad.
    if (kind >= skNodeMod && kind <= skNodeIm)
        return pfMod + (kind - skNodeMod);
    if (kind >= skOperatorFunctionMod && kind <= skOperatorFunctionIm)
        return pfMod + (kind - skOperatorFunctionMod);
    if (kind >= skElementAcrossMod && kind <= skElementAcrossIm)
        return pfModV + (kind - skElementAcrossMod);
    if (kind >= skElementThroughMod && kind <= skElementThroughIm)
        return pfModI + (kind - skElementThroughMod);
    return pfNone;
}

// Returns a pointer into the record, so it is good only as long as the record stays in the list.
template <class T>
const std::string* NameAt(const qor_utils::pointer_array<T>& list, int index)
{
    const T* record = At(list, index);
    return record ? &record->name : nullptr;
}

// The item's own name; null for a missing record or a kind without a name.
const std::string* ItemName(const CSystemInfo& system, const SymbolRef& ref)
{
    // The system passed in must already be the one for ref.instance, which is not looked at here.
    // The range tests assume that the kinds of one table are numbered without foreign kinds in
    // between.
    const int kind = ref.kind;
    const int i = ref.index;
    if ((kind >= skNode && kind <= skNodeIm) || kind == skBsNode)
        return NameAt(system.nodes, i);
    if (kind >= skPole && kind <= skBranchThroughDiff)
        return NameAt(system.pins, i);
    if ((kind >= skElement && kind <= skElementThroughIm) || kind == skSourceE || kind == skSourceJ)
        return NameAt(system.elements, i);
    if (kind >= skUserFunction && kind <= skUserFunction3)
        return NameAt(system.functions, i);
    if (kind >= skOperatorFunction && kind <= skOperatorFunctionSlo)
        return NameAt(system.operatorFunctions, i);
    switch (kind) {
    case skFormalParameter: return NameAt(system.formalParameters, i);
    case skCoupling: return NameAt(system.couplings, i);
    case skBlock: return NameAt(system.blocks, i);
    case skDefinition: return NameAt(system.definitions, i);
    case skEvent: return NameAt(system.events, i);
    case skInterval: return NameAt(system.intervals, i);
    case skInstance: return NameAt(system.instances, i);
    default: return nullptr;
    }
}

}  // namespace

// Builds the written form from the inside out: the item's own name, then the instance path in
// front of it, then the prefix in front of that. This is the order SplitName takes apart. The
// default text is returned when the item cannot be found.
std::string CSystemInfo::GetSymbolName(const SymbolRef& ref, bool prefixNumericNodes,
                                       const std::string& defaultText) const
{
    std::string name;
    switch (ref.kind) {
    case skReference:
    case skReferenceDiff: name = "0"; break;
    case skTime: name = "time"; break;
    case skFrequency: name = "freq"; break;
    case skTemperature: name = "temp"; break;
    case skOne: name = "1"; break;
    case skXAll: name = "!XALL"; break;
    case skXMax: name = "!XMAX"; break;
    case skInputInit: name = "INIT"; break;
    case skBuiltinFunction:
        if (ref.index < 0 || ref.index >= FunctionCount)
            return defaultText;
        name = FunctionNames[ref.index];
        break;
    case skBtState: {
        const CSystemInfo* system = GetSubsystem(ref.instance);
        const std::string* block = system ? NameAt(system->blocks, ref.index) : nullptr;
        if (!block)
            return defaultText;
        // The state number comes from extra: block F1 with extra 3 gives "F1.x3".
        name = *block + ".x" + utils::ToString(ref.extra);
        break;
    }
    default: {
        const CSystemInfo* system = GetSubsystem(ref.instance);
        const std::string* item = system ? ItemName(*system, ref) : nullptr;
        if (!item)
            return defaultText;
        name = *item;
    }
    }

    // Has to be taken before the path is added, since afterwards the first character belongs to an
    // instance name.
    const bool digitFirst = !name.empty() && name[0] >= '0' && name[0] <= '9';
    // Climbs from the innermost instance outward: R1 in X2 below X1 becomes "X2.R1", then
    // "X1.X2.R1". The parent test ends the climb if the numbers do not decrease.
    for (int entry = ref.instance; entry > 0;) {
        const InstanceTreeEntry* e = At(instanceTree, entry);
        if (!e)
            break;
        name = e->instanceName + "." + name;
        if (e->parent >= entry)
            break;
        entry = e->parent;
    }

    int prefix = PrefixOfKind(ref.kind);
    // A bare node name such as "12" looks like a number, so it is written "V.12" on request.
    // Inside an instance the path already stands in front, and no V is needed.
    if (prefixNumericNodes && (ref.kind == skReference || (ref.kind == skNode && ref.instance == 0 && digitFirst)))
        prefix = pfV;
    if (prefix >= 0)
        name = std::string(SymbolPrefixNames[prefix]) + "." + name;
    return name;
}

namespace {

// The descriptions by reference, the first of each kept, made once per list
// and extended as descriptions are appended: a tree fill asks for every
// item's description, and a scan per question would make it quadratic.
class DescriptionIndex final : public qor_utils::pointer_array_companion {
public:
    // The pointers are borrowed from the list, which owns the descriptions.
    std::map<SymbolRef, const ItemDescription*> byRef;
    // Counts the list positions already visited, empty ones included, so that the next call starts
    // behind them.
    std::size_t indexed = 0;
};

const ItemDescription* FindItemDescription(const qor_utils::pointer_array<ItemDescription>& list,
                                           const SymbolRef& ref)
{
    if (list.empty())
        return nullptr;
    DescriptionIndex& index = list.companion<DescriptionIndex>();
    // With 100 positions indexed and 3 appended since, only those 3 are visited. emplace leaves an
    // existing key alone, and that keeps the first description of a reference.
    for (; index.indexed < list.size(); ++index.indexed)
        if (const ItemDescription* description = list[index.indexed])
            index.byRef.emplace(description->ref, description);
    const auto found = index.byRef.find(ref);
    return found == index.byRef.end() ? nullptr : found->second;
}

}  // namespace

// A description in this system's own list comes first, even with empty text. Otherwise the comment
// written at the item's declaration is used, fetched from the submodel when the item lies in an
// instance. The instance argument replaces the one inside ref.
std::string CSystemInfo::GetItemComment(const SymbolRef& ref, int instance) const
{
    SymbolRef seen = ref;
    seen.instance = instance;
    if (const ItemDescription* description = FindItemDescription(itemDescriptions, seen))
        return description->text;

    if (instance == 0) {
        if (ref.kind == skPole || ref.kind == skBranchThrough) {
            const CommentedNodeRecord* pin = At(pins, ref.index);
            return pin ? pin->comment : std::string();
        }
        if (ref.kind == skFormalParameter || ref.kind == skDefinition) {
            const ParameterItem* item = GetVariableDefinition(seen);
            return item ? item->comment : std::string();
        }
        return {};
    }

    const CSystemInfo* system = GetSubsystem(instance);
    if (!system)
        return {};
    // The submodel is asked about the item as if it were the outer system, hence instance 0. That
    // call ends in the branch above and does not descend further.
    SymbolRef local = ref;
    local.instance = 0;
    std::string comment = system->GetItemComment(local, 0);
    // Returned before the path is added, so an item without a comment does not get a bare " of
    // X1".
    if (comment.empty())
        return comment;
    // Names the instances from the inside out: "Gain" in X2 below X1 becomes "Gain of X2 of X1".
    for (int entry = instance; entry > 0;) {
        const InstanceTreeEntry* e = At(instanceTree, entry);
        if (!e)
            break;
        comment += " of " + e->instanceName;
        if (e->parent >= entry)
            break;
        entry = e->parent;
    }
    return comment;
}

std::string CSystemInfo::GetSymbolDescription(const SymbolRef& ref) const
{
    SymbolRef described = ref;
    // Comments of branch pins are kept under the through kind, the one GetItemComment looks for.
    if (described.kind == skBranch)
        described.kind = skBranchThrough;
    std::string comment = GetItemComment(described, described.instance);
    // Text from ":::" onward is left out of the description, and "$" characters are removed from
    // the rest: "Speed $n$:::rpm" gives "Speed n".
    if (const std::size_t cut = comment.find(":::"); cut != std::string::npos)
        comment.erase(cut);
    return utils::RemoveCharacters(comment, "$");
}

/*
 * Reads, writes, checks and draws the symbols of a library. CLibraryLineReader hands out trimmed
 * lines; CDSymbol::Read consumes them up to a blank line, collects fields, pins and primitives,
 * moves the hotspot to the origin and then validates. Write puts out the same keywords and a
 * closing blank line, so its result can be read again. The type string sorts a symbol into a
 * family, and the family decides whether parts have a type or a value. Placeholders are built in
 * code instead and answer those questions from a tag count.
 */
#include "diagram/Symbol.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <ostream>

#include "platform/gdc/GDC.h"
#include "utils/StringUtils.h"

namespace diagram {

namespace {

// IsSubmodel works by exclusion: a type found in none of these first four lists is taken for a
// submodel, so a new built-in type has to be entered in one of them.
const char* const BasicElements[] = {"R", "L", "E", "OA", "S", "C", "G", "J", "FE", "FJ", nullptr};
const char* const BlockElements[] = {"BS", "BI", "BD", "BO", "BT", "BX", "BH", nullptr};
const char* const OperatorBlocks[] = {"SU", "DF", "MU", "DV", "SC", "I", "D", nullptr};
const char* const MethodElements[] = {"ACR_MET", "THR_MET", nullptr};
const char* const ArithmeticOperators[] = {"SU", "DF", "MU", "DV", nullptr};

const utils::StringTableEntry Strings[] = {
    {IDS_ONE_INPUT_ONE_OUTPUT, "One input and one output required"},
    {IDS_TWO_INPUTS_ONE_OUTPUT, "Two or more inputs and one output required"},
};

// A name, shortcut, type or pin field: in double quotes when it holds a blank
// or tab (or, with quoteEmpty, is empty), so that it stays one token.
void WriteToken(std::ostream& out, const std::string& text, bool quoteEmpty = false)
{
    // R1 is written bare and "my part" in quotes. An empty text without quoteEmpty writes nothing,
    // so the line holds its keyword alone and Read leaves the field as it was.
    if (text.find_first_of(" \t") == std::string::npos && !(quoteEmpty && text.empty()))
        out << text;
    else
        WriteQuoted(out, text);
}

gdc::Pen ElementPen(const gdc::CGDC& g, const CDContext::CDVisualMapper& mapper, int kind)
{
    return gdc::Pen{gdc::PenStyle::Solid, g.GetPenWidth(mapper.MapPenWidth(kind)), mapper.MapColor(kind)};
}

}  // namespace

void RegisterDiagramStrings()
{
    static std::once_flag once;
    // Validate comes here for every operator block, so the table must be registered just once,
    // even with several threads reading symbols.
    std::call_once(once, [] { utils::RegisterStringTable(Strings); });
}

// Pins

bool CDSymbolPin::Read(const std::vector<std::string>& tokens)
{
    // The keyword, two points and the name make six tokens; everything after them is optional. A
    // shorter line fails before any field is changed.
    if (tokens.size() < 6)
        return false;
    connection = ParsePoint(tokens, 1);
    start = ParsePoint(tokens, 3);
    name = tokens[5];
    attributes.clear();
    // A single extra token is the kind as a whole, stored with an empty key, even when it contains
    // '='.
    if (tokens.size() == 7) {
        attributes.emplace_back(std::string(), tokens[6]);
    } else if (tokens.size() > 7) {
        for (std::size_t i = 6; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            const std::size_t equals = token.find('=');
            // Among several tokens only those with exactly one '=' count. "a=input" gives key a
            // and kind input, while "input" and "a=b=c" are skipped.
            if (equals == std::string::npos || token.find('=', equals + 1) != std::string::npos)
                continue;
            attributes.emplace_back(token.substr(0, equals), token.substr(equals + 1));
        }
    }
    // A pin that was read has at least one attribute, so a line without a usable kind behaves as
    // generic.
    if (attributes.empty())
        attributes.emplace_back(std::string(), "generic");
    // Both words mean the same from here on; a pin read as "unspecified" is written back as
    // "generic".
    for (PinAttribute& attribute : attributes)
        if (attribute.kind == "unspecified")
            attribute.kind = "generic";
    return true;
}

void CDSymbolPin::Write(std::ostream& out) const
{
    out << "pin ";
    WritePoint(out, connection);
    out.put(' ');
    WritePoint(out, start);
    out.put(' ');
    WriteToken(out, name, true);
    if (attributes.size() == 1 && attributes[0].key.empty()) {
        out.put(' ');
        WriteToken(out, attributes[0].kind, true);
    } else if (attributes.size() == 1) {
        // Eight tokens: the reader takes a single key=kind token only among more.
        out.put(' ');
        WriteToken(out, attributes[0].key + "=" + attributes[0].kind);
        // The filler has no '=', so Read skips it and keeps the one real attribute.
        out << " \"\"";
    } else {
        // With no attributes at all nothing follows the name, and such a line reads back as
        // generic.
        for (const PinAttribute& attribute : attributes) {
            out.put(' ');
            WriteToken(out, attribute.key + "=" + attribute.kind);
        }
    }
}

int CDSymbolPin::DistanceTo(Point p) const { return RoundHalfUp(PointToSegmentDistance(connection, start, p, 1000)); }

// Length in whole hundreds. The distance is rounded first and then divided with the rest dropped:
// 99.7 becomes 100 and gives 1, while 199 also gives 1.
int CDSymbolPin::GetLength() const { return RoundHalfUp(Distance(connection, start)) / 100; }

bool CDSymbolPin::IsOutputOrGeneric() const
{
    // One matching attribute is enough, whatever the others say.
    return std::any_of(attributes.begin(), attributes.end(),
                       [](const PinAttribute& a) { return a.kind == "generic" || a.kind == "output"; });
}

bool CompareSymbolPinNames(const CDSymbolPin& a, const CDSymbolPin& b) { return utils::LessNoCase(a.name, b.name); }

// Symbols

CDSymbol::CDSymbol(std::string libraryName) : m_libraryName(std::move(libraryName)) {}

// Copies a symbol and carries the editor's selection over to the copy. The base is constructed
// afresh instead of being copied. Primitives are cloned, so the two symbols share none, and the
// clones of selected ones are added to outSelected, which is not cleared first.
CDSymbol::CDSymbol(const CDSymbol& source, const std::set<const CDDrawingPrimitive*>& selected,
                   std::set<CDDrawingPrimitive*>& outSelected, const CDSymbolPin* sourcePin, CDSymbolPin*& outPin)
    : qor_utils::CSafeObject(),
      m_libraryName(source.m_libraryName),
      m_name(source.m_name),
      m_shortcut(source.m_shortcut),
      m_type(source.m_type),
      m_description(source.m_description),
      m_dimension(source.m_dimension),
      m_border(source.m_border),
      m_pins(source.m_pins),
      m_validationMessage(source.m_validationMessage), m_placeholderTags(source.m_placeholderTags)
{
    // Stays null when sourcePin is null or not a pin of the source.
    outPin = nullptr;
    for (std::size_t i = 0; i < source.m_pins.size(); ++i)
        if (&source.m_pins[i] == sourcePin)
            outPin = &m_pins[i];
    m_primitives.reserve(source.m_primitives.size());
    for (const auto& primitive : source.m_primitives) {
        m_primitives.push_back(primitive->Clone());
        if (selected.count(primitive.get()))
            outSelected.insert(m_primitives.back().get());
    }
}

CDSymbol::~CDSymbol() = default;

void CDSymbol::SetDescription(std::string description) { m_description = WithoutDoubleQuotes(std::move(description)); }

void CDSymbol::SetDimension(std::string dimension) { m_dimension = WithoutDoubleQuotes(std::move(dimension)); }

void CDSymbol::Read(CLibraryLineReader& reader)
{
    Point hotspot{0, 0};
    std::string line;
    std::vector<std::string> tokens;
    // A blank line ends the symbol and leaves the reader at the line after it, ready for the next
    // symbol. The end of the text ends it as well.
    while (reader.Next(line) && !line.empty()) {
        utils::SplitString(tokens, line, ' ');
        if (tokens.empty())
            continue;
        const std::string& keyword = tokens[0];
        const std::size_t count = tokens.size();
        if (keyword == "symbol" || keyword == "component") {
            // Here and in the next fields, a line with any other number of tokens is ignored and
            // the field keeps its value.
            if (count == 2)
                m_name = tokens[1];
        } else if (keyword == "shortcut") {
            if (count == 2)
                m_shortcut = tokens[1];
        } else if (keyword == "type") {
            if (count == 2)
                m_type = tokens[1];
        } else if (keyword == "morvex") {
            // One keyword that sets shortcut and type to the same text.
            if (count == 2)
                m_shortcut = m_type = tokens[1];
        } else if (keyword == "desc") {
            if (count == 2)
                m_description = tokens[1];
        } else if (keyword == "dimension") {
            if (count == 2)
                m_dimension = tokens[1];
        } else if (keyword == "border") {
            m_border = ParseRect(tokens, 1);
        } else if (keyword == "hotspot") {
            hotspot = ParsePoint(tokens, 1);
        } else if (keyword == "pin") {
            CDSymbolPin pin;
            // A pin line that is too short is dropped and reading goes on.
            if (pin.Read(tokens))
                m_pins.push_back(std::move(pin));
        } else if (auto primitive = CreateDrawingPrimitive(tokens)) {
            m_primitives.push_back(std::move(primitive));
        }
    }
    // Done after the loop because the hotspot line may stand before or after the parts it moves.
    // With hotspot (100, 50) a pin at (300, 50) ends at (200, 0). Write needs no hotspot line,
    // since the stored coordinates already start from it.
    if (hotspot.x != 0 || hotspot.y != 0)
        Offset(-hotspot.x, -hotspot.y);
    // Needs the complete pin list, for both the sorting and the pin count.
    Validate();
}

std::ostream& CDSymbol::Write(std::ostream& out) const
{
    out << "symbol ";
    WriteToken(out, m_name);
    out << "\nshortcut ";
    WriteToken(out, m_shortcut);
    out << "\ntype ";
    WriteToken(out, m_type);
    out << "\ndesc ";
    WriteQuoted(out, m_description);
    out.put('\n');
    if (!m_dimension.empty()) {
        out << "dimension ";
        WriteQuoted(out, m_dimension);
        out.put('\n');
    }
    out << "border " << RectToText(m_border) << '\n';
    for (const CDSymbolPin& pin : m_pins) {
        pin.Write(out);
        out.put('\n');
    }
    for (const auto& primitive : m_primitives) {
        primitive->Write(out);
        out.put('\n');
    }
    // The blank line is what ends the symbol for Read; without it the next symbol's lines would be
    // taken into this one.
    out.put('\n');
    return out;
}

bool CDSymbol::IsBasicElement() const { return utils::FindInList(m_type, BasicElements) >= 0; }
bool CDSymbol::IsBlockElement() const { return utils::FindInList(m_type, BlockElements) >= 0; }
bool CDSymbol::IsOperatorBlock() const { return utils::FindInList(m_type, OperatorBlocks) >= 0; }
bool CDSymbol::IsMethodElement() const { return utils::FindInList(m_type, MethodElements) >= 0; }
bool CDSymbol::HasType() const
{
    // A placeholder has no type string to judge by, so the tag count answers: one tag or more
    // means a type, two mean a value as well.
    if (IsPlaceholder())
        return m_placeholderTags >= 1;
    // The type "0" stands for no type, just as an empty one does.
    return !m_type.empty() && m_type != "0";
}

bool CDSymbol::IsSubmodel() const
{
    return !IsPlaceholder() && m_type != "0" && !IsBasicElement() && !IsBlockElement() && !IsOperatorBlock() &&
           !IsMethodElement();
}

bool CDSymbol::HasValue() const
{
    if (IsPlaceholder())
        return m_placeholderTags >= 2;
    return HasType() && !IsMethodElement() && utils::FindInList(m_type, ArithmeticOperators) < 0;
}

CDSymbol* CDSymbol::MakePlaceholder(const std::string& library, const std::string& name, int tags)
{
    auto* symbol = new CDSymbol(library);
    symbol->m_name = name;
    // Kept within 0 to 2, the range that HasType and HasValue tell apart.
    symbol->m_placeholderTags = std::clamp(tags, 0, 2);
    symbol->m_border = {-200, -100, 200, 100};
    symbol->m_primitives.push_back(std::make_unique<CDPRectangle>(symbol->m_border, false));
    // Crossed out: nothing here is the symbol itself.
    symbol->m_primitives.push_back(std::make_unique<CDPPolyline>(Point{-200, -100}, Point{200, 100}));
    symbol->m_primitives.push_back(std::make_unique<CDPPolyline>(Point{-200, 100}, Point{200, -100}));
    // Other libraries may hold a symbol of that name (the user skipped them):
    // what is known is only that the part has none.
    symbol->m_validationMessage = "Symbol " + name + " is missing from library " + utils::RemoveSuffix(library, ".lbr") +
                                  ": the part is kept as it is and cannot be simulated until a library holding "
                                  "the symbol is chosen.";
    // The order matters: the reference is held before SafeDelete is called, so the symbol outlives
    // that call and can be returned.
    symbol->AddRef();
    // The last part that lets go deletes it.
    symbol->SafeDelete();
    return symbol;
}

bool CDSymbol::IsValid() const { return !m_name.empty() && m_border.Width() > 0 && m_border.Height() > 0; }

std::string CDSymbol::GetSubmodelName() const
{
    // Both "@filter" and "filter" give "filter".
    return utils::StartsWithChar(m_type, '@') ? m_type.substr(1) : m_type;
}

const std::string& CDSymbol::GetDisplayName() const { return m_description.empty() ? m_name : m_description; }

int CDSymbol::GetPinSides() const
{
    // A set of bits: 1 left, 2 right, 4 top, 8 bottom. Only pins strictly outside the border
    // count. With a border from -200 to 200 a connection at x = -300 sets 1, and one at x = 200
    // sets nothing.
    int sides = 0;
    for (const CDSymbolPin& pin : m_pins) {
        if (pin.connection.x < m_border.left)
            sides |= 1;
        if (pin.connection.x > m_border.right)
            sides |= 2;
        if (pin.connection.y < m_border.top)
            sides |= 4;
        if (pin.connection.y > m_border.bottom)
            sides |= 8;
    }
    return sides;
}

Rect CDSymbol::GetBoundingRect(bool includeRightEdgePins) const
{
    // Each side with pins outside grows by a fixed 100, however far they reach. A border of (-200,
    // -100, 200, 100) with pins at x = -300 and x = 300 gives (-300, -100, 300, 100).
    const int sides = GetPinSides();
    Rect r = m_border;
    if (sides & 1)
        r.left -= 100;
    if (sides & 4)
        r.top -= 100;
    if (sides & 8)
        r.bottom += 100;
    if (sides & 2)
        r.right += 100;
    else if (includeRightEdgePins && std::any_of(m_pins.begin(), m_pins.end(), [&](const CDSymbolPin& pin) {
                 // A pin ending exactly on the right edge sets no side bit, so it is looked for
                 // separately, and only when the caller asks.
                 return pin.connection.x == m_border.right;
             }))
        r.right += 100;
    return r;
}

void CDSymbol::Offset(int dx, int dy)
{
    // Primitives, border and both ends of each pin must move by the same amount, or the pins would
    // part from the body.
    for (auto& primitive : m_primitives)
        primitive->Offset(dx, dy);
    m_border = {ShiftCoordinate(m_border.left, dx), ShiftCoordinate(m_border.top, dy),
                ShiftCoordinate(m_border.right, dx), ShiftCoordinate(m_border.bottom, dy)};
    for (CDSymbolPin& pin : m_pins) {
        pin.start = {ShiftCoordinate(pin.start.x, dx), ShiftCoordinate(pin.start.y, dy)};
        pin.connection = {ShiftCoordinate(pin.connection.x, dx), ShiftCoordinate(pin.connection.y, dy)};
    }
}

void CDSymbol::Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored,
                    bool highlight) const
{
    const CDContext::CDVisualMapper& mapper = context.GetMapper();
    const int bodyKind = highlight ? gdc::DiagramSelected : gdc::DiagramSubmodel;
    // Text colour and pen are set once for all primitives. The old ones are kept and put back at
    // the end, so the caller's device state is unchanged.
    const gdc::ColorRef oldTextColor = g.SetTextColor(mapper.MapColor(bodyKind));
    const gdc::Pen oldPen = g.SelectPen(ElementPen(g, mapper, bodyKind));
    for (const auto& primitive : m_primitives)
        primitive->Draw(g, context, position, orientation, mirrored);
    for (const CDSymbolPin& pin : m_pins) {
        // Highlighting wins over the pin's own kind; otherwise a pin with more than one attribute
        // gets the multilink look.
        const int kind = highlight                    ? gdc::DiagramSelected
                         : pin.attributes.size() > 1 ? gdc::DiagramMultilinkPin
                                                     : gdc::DiagramPin;
        const gdc::Pen bodyPen = g.SelectPen(ElementPen(g, mapper, kind));
        // Pin coordinates are relative to the symbol's origin, so they are turned and mirrored
        // first and moved to the part's position afterwards.
        const Point outer = OrientOffset(pin.connection, orientation, mirrored);
        const Point inner = OrientOffset(pin.start, orientation, mirrored);
        g.MoveToPoint(context.ToDevicePoint({position.x + outer.x, position.y + outer.y}));
        g.LineToPoint(context.ToDevicePoint({position.x + inner.x, position.y + inner.y}));
        g.SelectPen(bodyPen);
    }
    g.SelectPen(oldPen);
    g.SetTextColor(oldTextColor);
}

// Sorts the pins by name and notes a wrong pin count of an operator block as a message; nothing is
// rejected. Sorting moves pins within the vector, so a pointer or index taken earlier may then
// name another pin. A message already set is not cleared.
void CDSymbol::Validate()
{
    // Stable: pins whose names differ only in case keep their file order.
    std::stable_sort(m_pins.begin(), m_pins.end(), CompareSymbolPinNames);
    if (!IsOperatorBlock())
        return;
    // The table has to be registered before either message is loaded below.
    RegisterDiagramStrings();
    // These three need exactly two pins. The remaining operator blocks need at least three, two
    // inputs and an output. Only the number is checked, not which pins are inputs.
    if (m_type == "I" || m_type == "D" || m_type == "SC") {
        if (m_pins.size() != 2)
            m_validationMessage = utils::LoadStringResource(IDS_ONE_INPUT_ONE_OUTPUT);
    } else if (m_pins.size() <= 2) {
        m_validationMessage = utils::LoadStringResource(IDS_TWO_INPUTS_ONE_OUTPUT);
    }
}

// Lines

bool CLibraryLineReader::Next(std::string& line)
{
    // False means the end of the text, while a blank line gives true with an empty string; Read
    // relies on the difference. A final newline adds no extra line: after "a\n" the position is 2,
    // the size of the text.
    if (m_position >= m_text.size())
        return false;
    std::size_t end = m_text.find('\n', m_position);
    if (end == std::string_view::npos)
        end = m_text.size();
    std::string_view raw = m_text.substr(m_position, end - m_position);
    // Steps over the newline. For a last line without one this is one past the size, which the
    // test at the top still catches.
    m_position = end + 1;
    constexpr std::string_view blanks = " \r\n\t";
    const std::size_t first = raw.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        line.clear();
        return true;
    }
    raw = raw.substr(first, raw.find_last_not_of(blanks) - first + 1);
    if (raw.find('\r') == std::string_view::npos) {
        line.assign(raw);
        return true;
    }
    line.clear();
    // Carriage returns inside the line are dropped and the text around them is joined: "ab\rcd"
    // becomes "abcd". Those at the ends are already gone with the blanks.
    for (const char c : raw)
        if (c != '\r')
            line += c;
    line = utils::Trim(line, std::string(blanks));
    return true;
}

}  // namespace diagram

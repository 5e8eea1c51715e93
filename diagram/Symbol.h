#pragma once

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/DrawingContext.h"
#include "diagram/DrawingPrimitives.h"
#include "diagram/Geometry.h"
#include "utils/SafeObject.h"

namespace gdc {
class CGDC;
}

namespace diagram {

class CLibraryLineReader;

// One link a pin carries: name (empty in a symbol; connectivity fills in the
// full link name), key (the link's name inside a multilink, empty for a single
// link) and kind ("generic", "output" or another word).
struct PinAttribute {
    PinAttribute() = default;
    PinAttribute(std::string key, std::string kind) : key(std::move(key)), kind(std::move(kind)) {}

    std::string name;
    std::string key;
    std::string kind;
    friend bool operator==(const PinAttribute&, const PinAttribute&) = default;
};

// A pin of a symbol: the line from its start point on the body to the
// connection point where links attach. More than one attribute makes it a
// multilink pin.
class CDSymbolPin {
public:
    virtual ~CDSymbolPin() = default;

    // From the tokens of a "pin" line; false (nothing set) with fewer than 6.
    bool Read(const std::vector<std::string>& tokens);
    // The pin line without its line end.
    virtual void Write(std::ostream& out) const;

    // The distance from the point to the pin line (limit 1000), rounded.
    int DistanceTo(Point p) const;
    // The length of the pin line in whole grid steps.
    int GetLength() const;
    bool IsOutputOrGeneric() const;

    std::string name;
    Point start;
    Point connection;
    std::vector<PinAttribute> attributes;
};

// Whether a's name sorts before b's, ignoring case.
bool CompareSymbolPinNames(const CDSymbolPin& a, const CDSymbolPin& b);

// The template of a placed part: names, type, border, pins and picture.
// Shared by reference count: the library owns it, parts hold references.
class CDSymbol : public qor_utils::CSafeObject {
public:
    explicit CDSymbol(std::string libraryName = std::string());
    // A copy for the library editor: the clones of the selected source
    // primitives go into outSelected, and outPin points at the copy of
    // sourcePin (null when it is none of the source's pins). The copy starts
    // unreferenced.
    CDSymbol(const CDSymbol& source, const std::set<const CDDrawingPrimitive*>& selected,
             std::set<CDDrawingPrimitive*>& outSelected, const CDSymbolPin* sourcePin, CDSymbolPin*& outPin);
    ~CDSymbol() override;
    CDSymbol(const CDSymbol&) = delete;
    CDSymbol& operator=(const CDSymbol&) = delete;

    // One block of a library file; the whole symbol then moves by the negated
    // hot spot and is validated. The caller tests IsValid.
    void Read(CLibraryLineReader& reader);
    // One block, ended by an empty line.
    virtual std::ostream& Write(std::ostream& out) const;

    const std::string& GetLibraryName() const { return m_libraryName; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetShortcut() const { return m_shortcut; }
    const std::string& GetType() const { return m_type; }
    const std::string& GetDescription() const { return m_description; }
    const std::string& GetDimension() const { return m_dimension; }
    const Rect& GetBorder() const { return m_border; }
    const std::string& GetValidationMessage() const { return m_validationMessage; }
    void SetLibraryName(std::string name) { m_libraryName = std::move(name); }
    void SetName(std::string name) { m_name = std::move(name); }
    void SetShortcut(std::string shortcut) { m_shortcut = std::move(shortcut); }
    void SetType(std::string type) { m_type = std::move(type); }
    // A '"' becomes "'": these are written in double quotes without escape.
    void SetDescription(std::string description);
    void SetDimension(std::string dimension);
    void SetBorder(const Rect& border) { m_border = border; }

    std::vector<CDSymbolPin>& GetPins() { return m_pins; }
    const std::vector<CDSymbolPin>& GetPins() const { return m_pins; }
    std::vector<std::unique_ptr<CDDrawingPrimitive>>& GetPrimitives() { return m_primitives; }
    const std::vector<std::unique_ptr<CDDrawingPrimitive>>& GetPrimitives() const { return m_primitives; }

    // Type classes (type texts compared ignoring case).
    bool IsBasicElement() const;
    bool IsBlockElement() const;
    bool IsOperatorBlock() const;
    bool IsMethodElement() const;
    bool HasType() const;
    bool IsSubmodel() const;
    // Whether a part placed from it shows a value.
    bool HasValue() const;
    bool IsValid() const;
    // The type without one leading "@".
    std::string GetSubmodelName() const;
    const std::string& GetDisplayName() const;

    // 1 some connection point left of the border, 2 right of it, 4 above, 8 below.
    int GetPinSides() const;
    // The border widened by 100 on each side where pins stick out; with
    // includeRightEdgePins also on the right for a pin ending on the right edge.
    Rect GetBoundingRect(bool includeRightEdgePins) const;
    void Offset(int dx, int dy);

    // Body in the Submodel style (Selected when highlighted), then each pin in
    // the Pin or Multilink pin style.
    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored,
              bool highlight) const;

    // Sorts the pins by name (stable) and checks an operator block's pin count.
    void Validate();

    // Stands in for a symbol that no library gives, so that the parts drawn
    // with it are kept and written back: a marked box without pins, named
    // after the library and symbol the file gives, showing the name tag
    // (tags 1 or 2) and the value tag (tags 2) that the file's line had. One
    // reference is the caller's; the symbol goes with its last holder.
    static CDSymbol* MakePlaceholder(const std::string& library, const std::string& name, int tags);
    bool IsPlaceholder() const { return m_placeholderTags >= 0; }

private:
    std::string m_libraryName;
    std::string m_name;
    std::string m_shortcut;
    std::string m_type;
    std::string m_description;
    std::string m_dimension;
    Rect m_border{0, 0, 200, 200};
    std::vector<CDSymbolPin> m_pins;
    std::vector<std::unique_ptr<CDDrawingPrimitive>> m_primitives;
    std::string m_validationMessage;
    // The tags a placeholder's parts show; -1 for a symbol of a library.
    int m_placeholderTags = -1;
};

// Message ids of the pin-count checks.
inline constexpr unsigned int IDS_ONE_INPUT_ONE_OUTPUT = 3009;
inline constexpr unsigned int IDS_TWO_INPUTS_ONE_OUTPUT = 3012;
void RegisterDiagramStrings();

// The lines of a library file's text: each without its line end, carriage
// returns dropped, trimmed of blanks, tabs and line ends. Next answers false
// once the text is used up.
class CLibraryLineReader {
public:
    explicit CLibraryLineReader(std::string_view text) : m_text(text) {}
    bool Next(std::string& line);
    bool AtEnd() const { return m_position >= m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

}  // namespace diagram

#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "diagram/Connector.h"
#include "diagram/Selectable.h"
#include "diagram/Symbol.h"

namespace diagram {

class CDPart;

// The caller's parts on each named node, for CDPart::FindSeriesNeighbour.
using NodePartMap = std::unordered_map<std::string, std::vector<const CDPart*>>;

// One placement of a library symbol: its pins, body and drawing come from the
// symbol, placed at the part's position, orientation (quarter turns
// clockwise) and mirror flag; the name and value tags are its texts.
class CDPart : public CDSelectable, public IDTaggable {
public:
    // Binds a submodel symbol's pins to the poles of the submodel found for
    // the diagram at diagramPath, then makes one unlinked pin per symbol pin;
    // named by the symbol's shortcut and "??"; tags shown as the symbol's type
    // asks. Holds a reference to the symbol, which is never null.
    explicit CDPart(CDSymbol* symbol, const std::string& diagramPath = std::string());
    // Every field but the order index; the copy's pins are linked to no node.
    CDPart(const CDPart& source);
    CDPart& operator=(const CDPart&) = delete;
    ~CDPart() override;

    CDSymbol& GetSymbol() const { return *m_symbol; }
    // Takes the symbol in place of its own (the caller's reference passes to
    // the part). The pins stay when the symbol has as many; otherwise the
    // part is unlinked from the diagram's nodes and gets new unlinked pins.
    void ReplaceSymbol(CDSymbol* symbol, CDDiagram& diagram);
    Point GetPosition() const { return m_position; }
    void SetPosition(Point position);
    int GetOrientation() const { return m_orientation; }
    bool IsMirrored() const { return m_mirrored; }
    // The orientation's two low bits are kept (file readers).
    void SetOrientation(int orientation, bool mirrored)
    {
        m_orientation = orientation & 3;
        m_mirrored = mirrored;
    }
    CDTag& GetNameTag() { return m_nameTag; }
    const CDTag& GetNameTag() const { return m_nameTag; }
    CDTag& GetValueTag() { return m_valueTag; }
    const CDTag& GetValueTag() const { return m_valueTag; }
    std::vector<CDPin>& GetPins() { return m_pins; }
    const std::vector<CDPin>& GetPins() const { return m_pins; }
    std::vector<int>& GetPoleOrder() { return m_poleOrder; }
    bool HasError() const { return m_error; }
    void SetError(bool error) { m_error = error; }
    const std::string& GetBindingMessage() const { return m_bindingMessage; }
    void SetBindingMessage(std::string message) { m_bindingMessage = std::move(message); }

    // The attributes of all symbol pins together: the links a part carries.
    int GetLinkCount() const;
    // Sets or clears the binding message and fills the pole order.
    void BindSubmodelPoles(const std::string& diagramPath);
    // The part's statement with its ";", or empty when the part is in error;
    // partner is the part found in series with this one, or null.
    std::string WriteModelText(const CDPart* partner) const;

    // The rectangle of symbol pin i's line, placed.
    Rect GetPinRect(int pin) const;
    int GetSymbolPinCount() const { return static_cast<int>(m_symbol->GetPins().size()); }
    // 1 a connection point left of the placed body, 2 right, 4 above, 8 below.
    int GetPinSides() const;
    // Both tags beside the body, by the sides on which pins stick out.
    void ResetTagPositions();
    // Both corners of the body in the rectangle (right and bottom edges outside).
    bool IsInsideRect(const Rect& r) const;

    bool IsReference() const { return m_symbol->GetType() == "0"; }
    bool IsBlockElement() const { return m_symbol->IsBlockElement(); }
    bool IsOperatorBlock() const { return m_symbol->IsOperatorBlock(); }
    bool IsSubmodel() const { return m_symbol->IsSubmodel(); }
    bool HasType() const { return m_symbol->HasType(); }
    bool HasValue() const { return m_symbol->HasValue(); }
    std::string GetSubmodelName() const { return m_symbol->GetSubmodelName(); }

    // The other element of a two-part chain named name: through a pin's node
    // that holds exactly this part and one other; null when none.
    const CDPart* FindSeriesNeighbour(const std::string& name, const NodePartMap* nodes) const;

    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const;

    int GetKind() const override { return KindPart; }
    void MoveBy(Point offset) override;
    void Mirror(const Rect& r, bool horizontal) override;
    void Rotate(const Rect& r) override;
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    Rect GetBodyRect() const override;
    std::string GetName() const override { return m_nameTag.GetText(); }
    void SetName(const std::string& name) override { m_nameTag.SetText(name); }
    int GetPinCount() const override { return static_cast<int>(m_pins.size()); }
    CDNode*& GetPinConnection(int pin) override { return m_pins.at(static_cast<std::size_t>(pin)).NodeHolder(); }
    Point GetPinPosition(int pin) const override;
    IDConnectable* GetPin(int pin) override { return &m_pins.at(static_cast<std::size_t>(pin)); }
    std::unique_ptr<CDSelectable> Clone() const override;

    Point GetAnchor() const override { return m_position; }
    CDSelectable* GetOwner() override { return this; }
    const CDSelectable* GetOwner() const override { return this; }
    CDTag* GetFirstTag() override { return &m_nameTag; }
    const CDTag* GetFirstTag() const override { return &m_nameTag; }
    CDTag* GetSecondTag() override { return &m_valueTag; }
    const CDTag* GetSecondTag() const override { return &m_valueTag; }

private:
    // Symbol coordinates placed by orientation and mirror, relative to the
    // position.
    Point Oriented(Point p) const { return OrientOffset(p, m_orientation, m_mirrored); }
    Point Placed(Point p) const;
    Rect PlacedPinRect(int pin) const;

    CDTag m_nameTag;
    CDTag m_valueTag;
    CDSymbol* m_symbol;
    std::vector<CDPin> m_pins;
    std::vector<int> m_poleOrder;
    Point m_position;
    bool m_mirrored = false;
    int m_orientation = 0;
    bool m_error = false;
    std::string m_bindingMessage;
};

}  // namespace diagram

#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "diagram/DrawingContext.h"
#include "diagram/Geometry.h"

namespace gdc {
class CGDC;
}

namespace diagram {

class CDDiagram;
class CDNode;
class CDSelectable;
class CDTag;
class IDConnectable;

// Kind codes of the objects of a sheet; the key of CDDiagram::Insert and Remove.
enum ObjectKind {
    KindPart = 0,
    KindConnector = 1,
    KindBusEntry = 2,
    KindLabel = 3,
    KindTextNote = 4,
    KindRectangle = 5,
};

// The editors' selections: objects and tags of one diagram.
using Selection = std::unordered_set<CDSelectable*>;
using TagSelection = std::unordered_set<CDTag*>;
// Pins, connectors and bus entries, for membership tests.
using ConnectableSet = std::unordered_set<const IDConnectable*>;

bool Contains(const Selection* selection, const CDSelectable* object);
bool Contains(const TagSelection* selection, const CDTag* tag);

// Something that ends on a junction node: a pin, a connector or a bus entry.
// The diagram gives each end a creation number when it first links it; a
// node orders its ends by that number, so walks over them are the same on
// every run. A copy is a new end without a number.
class IDConnectable {
public:
    virtual ~IDConnectable() = default;
    // The old node drops this end, the new node adds it.
    virtual void ReplaceNode(CDNode* oldNode, CDNode* newNode) = 0;
    // 0 pin, 1 connector, 2 bus entry.
    virtual int GetKind() const = 0;

    std::uint64_t GetCreationNumber() const { return m_creationNumber; }

protected:
    IDConnectable() = default;
    IDConnectable(const IDConnectable&) {}
    IDConnectable& operator=(const IDConnectable&) { return *this; }

private:
    friend class CDDiagram;
    std::uint64_t m_creationNumber = 0;
};

// The root of the objects of a sheet.
class CDSelectable {
public:
    virtual ~CDSelectable() = default;

    virtual int GetKind() const = 0;
    virtual void MoveBy(Point offset) = 0;
    // Horizontal mirrors across the rectangle's vertical centre line.
    virtual void Mirror(const Rect& r, bool horizontal) = 0;
    // A quarter turn about the rectangle's centre.
    virtual void Rotate(const Rect& r) = 0;
    // What the drawn object covers, in device units.
    virtual Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const = 0;
    // The body in logical units (hit tests, markers).
    virtual Rect GetBodyRect() const = 0;
    virtual std::string GetName() const { return {}; }
    virtual void SetName(const std::string&) {}
    // Every pin's node drops the pin and the pin's node becomes null; with
    // remove the object is then removed from the diagram, which destroys it.
    virtual void Detach(CDDiagram& diagram, bool remove);
    virtual int GetPinCount() const { return 0; }
    // The place that holds pin i's node; only for i below GetPinCount.
    virtual CDNode*& GetPinConnection(int pin);
    virtual Point GetPinPosition(int) const { return {0, 0}; }
    virtual IDConnectable* GetPin(int) { return nullptr; }
    // A new heap copy whose pins are linked to no node.
    virtual std::unique_ptr<CDSelectable> Clone() const = 0;

    // Inserts GetPin of every pin.
    void CollectConnections(ConnectableSet& connections);
    int GetOrderIndex() const { return m_orderIndex; }
    void SetOrderIndex(int index) { m_orderIndex = index; }

protected:
    CDSelectable() = default;
    // The order index belongs to the numbering of names: copies leave it.
    CDSelectable(const CDSelectable&) {}
    CDSelectable& operator=(const CDSelectable&) { return *this; }

private:
    int m_orderIndex = 0;
};

// An object that carries movable texts.
class IDTaggable {
public:
    virtual ~IDTaggable() = default;
    // The logical point that tag offsets are measured from.
    virtual Point GetAnchor() const = 0;
    virtual CDSelectable* GetOwner() = 0;
    virtual const CDSelectable* GetOwner() const = 0;
    virtual CDTag* GetFirstTag() = 0;
    virtual const CDTag* GetFirstTag() const = 0;
    virtual CDTag* GetSecondTag() { return nullptr; }
    virtual const CDTag* GetSecondTag() const { return nullptr; }

protected:
    IDTaggable() = default;
    IDTaggable(const IDTaggable&) = default;
    IDTaggable& operator=(const IDTaggable&) = default;
};

// A name or text still to be given; NumberPlaceholderNames numbers names
// that end in it.
inline constexpr const char* NamePlaceholder = "??";

// The movable text of an object, placed at an offset from its owner's anchor.
// The owning object sets owner, offset and visibility.
class CDTag {
public:
    // A '"' in the text becomes "'": files write it in double quotes without escape.
    explicit CDTag(std::string text = std::string());

    IDTaggable* GetOwner() const { return m_owner; }
    void SetOwner(IDTaggable* owner) { m_owner = owner; }
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    Point GetOffset() const { return m_offset; }
    void SetOffset(Point offset) { m_offset = offset; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

    // The four fields of a diagram file line: text in double quotes, "1" or
    // "0" for visible, offset x and y; each but the last followed by a blank.
    void Write(std::string& out) const;
    // From fields first..first + 3 when there are that many (the offset as
    // written); otherwise nothing changes.
    void Read(const std::vector<std::string>& fields, std::size_t first);

    // The text's extent on the device.
    Size GetTextSize(gdc::CGDC& g) const;
    // The owner's anchor plus the offset, logical.
    Point GetPosition() const;
    // Device rectangle from the device point of GetPosition, GetTextSize large.
    Rect GetRect(gdc::CGDC& g, const CDContext& context) const;
    // Nothing when hidden; in the Selected colour when highlighted, else Text.
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const;

private:
    IDTaggable* m_owner = nullptr;
    std::string m_text;
    Point m_offset;
    bool m_visible = true;
};

// A solid (or other style) pen of the mapper's width step and colour for the
// element kind, made for the device.
gdc::Pen ElementPen(const gdc::CGDC& g, const CDContext& context, int kind,
                    gdc::PenStyle style = gdc::PenStyle::Solid);
// The device width of the element kind's pen.
int ElementPenWidth(const gdc::CGDC& g, const CDContext& context, int kind);

}  // namespace diagram

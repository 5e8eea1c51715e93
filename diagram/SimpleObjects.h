#pragma once

#include <string>

#include "diagram/Connector.h"
#include "diagram/Selectable.h"

namespace diagram {

// A label (a named node) or a port (a pole of a submodel sheet): a stub of
// 100 units from its position in its orientation (0 up, 1 right, 2 down,
// 3 left), a small symbol beyond it and the name tag.
class CDNodeLabel : public CDSelectable, public IDTaggable {
public:
    // At (0, 0), orientation 0, tag offset (0, 0); an empty name becomes "??".
    CDNodeLabel(const std::string& name, bool port);
    // Named "??", the tag offset by orientation.
    CDNodeLabel(bool port, Point position, int orientation);
    // Every field but the order index; the copy's pin is linked to no node.
    CDNodeLabel(const CDNodeLabel& source);
    CDNodeLabel& operator=(const CDNodeLabel&) = delete;

    Point GetPosition() const { return m_position; }
    int GetOrientation() const { return m_orientation; }
    bool IsPort() const { return m_port; }
    CDPin& GetLabelPin() { return m_pin; }
    const CDPin& GetLabelPin() const { return m_pin; }
    CDTag& GetNameTag() { return m_nameTag; }
    const CDTag& GetNameTag() const { return m_nameTag; }
    // The position moved 100 units in the orientation.
    Point GetEndPoint() const;
    // The 50 by 50 square 125 units out from the position.
    Rect GetSymbolRect() const;
    // The name tag's offset for the current orientation.
    void ResetTagPosition();
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight, const TagSelection* tags) const;

    int GetKind() const override { return KindLabel; }
    void MoveBy(Point offset) override;
    void Mirror(const Rect& r, bool horizontal) override;
    void Rotate(const Rect& r) override;
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    Rect GetBodyRect() const override;
    std::string GetName() const override { return m_nameTag.GetText(); }
    void SetName(const std::string& name) override { m_nameTag.SetText(name); }
    int GetPinCount() const override { return 1; }
    CDNode*& GetPinConnection(int) override { return m_pin.NodeHolder(); }
    Point GetPinPosition(int) const override { return m_position; }
    IDConnectable* GetPin(int) override { return &m_pin; }
    std::unique_ptr<CDSelectable> Clone() const override;

    Point GetAnchor() const override { return m_position; }
    CDSelectable* GetOwner() override { return this; }
    const CDSelectable* GetOwner() const override { return this; }
    CDTag* GetFirstTag() override { return &m_nameTag; }
    const CDTag* GetFirstTag() const override { return &m_nameTag; }

private:
    Point m_position;
    int m_orientation = 0;
    CDPin m_pin;
    CDTag m_nameTag;
    bool m_port = false;
};

// A text on the sheet: its tag's offset is its position (the anchor is the
// origin).
class CDTextNote : public CDSelectable, public IDTaggable {
public:
    // An empty text becomes "??".
    explicit CDTextNote(const std::string& text);
    CDTextNote(const CDTextNote& source);
    CDTextNote& operator=(const CDTextNote&) = delete;

    Point GetPosition() const { return m_textTag.GetOffset(); }
    CDTag& GetTextTag() { return m_textTag; }
    const CDTag& GetTextTag() const { return m_textTag; }
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const;

    int GetKind() const override { return KindTextNote; }
    void MoveBy(Point offset) override;
    void Mirror(const Rect& r, bool horizontal) override;
    void Rotate(const Rect& r) override;
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    Rect GetBodyRect() const override;
    std::string GetName() const override { return m_textTag.GetText(); }
    void SetName(const std::string& name) override { m_textTag.SetText(name); }
    std::unique_ptr<CDSelectable> Clone() const override;

    Point GetAnchor() const override { return {0, 0}; }
    CDSelectable* GetOwner() override { return this; }
    const CDSelectable* GetOwner() const override { return this; }
    CDTag* GetFirstTag() override { return &m_textTag; }
    const CDTag* GetFirstTag() const override { return &m_textTag; }

private:
    CDTag m_textTag;
};

// A rectangle drawn dashed; the solid flag is only carried.
class CDRectangle : public CDSelectable {
public:
    CDRectangle(const Rect& rect, bool solid) : m_rect(rect), m_solid(solid) {}
    CDRectangle(const CDRectangle& source) : CDSelectable(source), m_rect(source.m_rect), m_solid(source.m_solid) {}
    CDRectangle& operator=(const CDRectangle&) = delete;

    const Rect& GetRect() const { return m_rect; }
    // The editors resize it; they keep right >= left and bottom >= top.
    void SetRect(const Rect& rect) { m_rect = rect; }
    bool IsSolid() const { return m_solid; }
    void Draw(gdc::CGDC& g, const CDContext& context, bool highlight) const;

    int GetKind() const override { return KindRectangle; }
    void MoveBy(Point offset) override;
    void Mirror(const Rect&, bool) override {}
    void Rotate(const Rect&) override {}
    Rect GetBoundingRect(gdc::CGDC& g, const CDContext& context) const override;
    Rect GetBodyRect() const override { return m_rect; }
    std::unique_ptr<CDSelectable> Clone() const override;

private:
    Rect m_rect;
    bool m_solid;
};

}  // namespace diagram

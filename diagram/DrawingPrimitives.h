#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "diagram/DrawingContext.h"
#include "diagram/Geometry.h"

namespace gdc {
class CGDC;
}

namespace diagram {

// What dragging a handle of a primitive changes.
enum HandleKind : int {
    HandlePoint = 1,        // moved with SetHandle
    HandleRadius = 2,       // a length through SetHandleValue
    HandleOrientation = 3,  // 0..3 through SetHandleValue
    HandleAngle = 4,        // degrees through SetHandleValue
};

// One piece of a symbol's picture. Primitives draw at a part's position with
// the part's orientation (quarter turns clockwise, 0..3) and mirror flag, in
// the pen and text colour the symbol selected.
class CDDrawingPrimitive {
public:
    virtual ~CDDrawingPrimitive() = default;

    virtual void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation,
                      bool mirrored) const = 0;
    // The primitive's line of a library file, without the line end.
    virtual void Write(std::ostream& out) const = 0;
    virtual void Offset(int dx, int dy) = 0;
    // A distance for hit tests: smaller is closer.
    virtual int GetDistance(Point p) const = 0;
    virtual bool IsInsideRect(const Rect& r) const = 0;
    virtual int GetHandleCount() const = 0;
    virtual int GetHandleKind(int index) const = 0;
    virtual Point GetHandle(int index) const = 0;
    virtual void SetHandleValue(int, int) {}
    virtual void SetHandle(Point, int) {}
    virtual Point GetCenter() const { return {0, 0}; }
    virtual std::unique_ptr<CDDrawingPrimitive> Clone() const = 0;

protected:
    CDDrawingPrimitive() = default;
    CDDrawingPrimitive(const CDDrawingPrimitive&) = default;
    CDDrawingPrimitive& operator=(const CDDrawingPrimitive&) = default;
};

class CDPRectangle : public CDDrawingPrimitive {
public:
    CDPRectangle(const Rect& rect, bool filled) : m_rect(rect), m_filled(filled) {}

    const Rect& GetRect() const { return m_rect; }
    bool IsFilled() const { return m_filled; }

    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const override;
    void Write(std::ostream& out) const override;
    void Offset(int dx, int dy) override;
    int GetDistance(Point p) const override;
    bool IsInsideRect(const Rect& r) const override;
    int GetHandleCount() const override { return 4; }
    int GetHandleKind(int) const override { return HandlePoint; }
    // Corners 0 (left, top), 1 (left, bottom), 2 (right, top), 3 (right, bottom).
    Point GetHandle(int index) const override;
    void SetHandle(Point p, int index) override;
    std::unique_ptr<CDDrawingPrimitive> Clone() const override { return std::make_unique<CDPRectangle>(*this); }

private:
    Rect m_rect;
    bool m_filled;
};

class CDPCircle : public CDDrawingPrimitive {
public:
    CDPCircle(Point centre, int radius, bool filled) : m_centre(centre), m_radius(radius), m_filled(filled) {}

    int GetRadius() const { return m_radius; }
    bool IsFilled() const { return m_filled; }

    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const override;
    void Write(std::ostream& out) const override;
    void Offset(int dx, int dy) override;
    int GetDistance(Point p) const override;
    // Inclusive on all four sides.
    bool IsInsideRect(const Rect& r) const override;
    int GetHandleCount() const override { return 1; }
    int GetHandleKind(int) const override { return HandleRadius; }
    Point GetHandle(int) const override;
    void SetHandleValue(int value, int) override { m_radius = ClampCoordinate(value); }
    Point GetCenter() const override { return m_centre; }
    std::unique_ptr<CDDrawingPrimitive> Clone() const override { return std::make_unique<CDPCircle>(*this); }

private:
    Point m_centre;
    int m_radius;
    bool m_filled;
};

// Runs counterclockwise from the start angle over the sweep.
class CDPArc : public CDDrawingPrimitive {
public:
    CDPArc(Point centre, int radius, int start, int sweep)
        : m_centre(centre), m_radius(radius), m_start(start), m_sweep(sweep)
    {
    }

    int GetRadius() const { return m_radius; }
    int GetStart() const { return m_start; }
    int GetSweep() const { return m_sweep; }

    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const override;
    void Write(std::ostream& out) const override;
    void Offset(int dx, int dy) override;
    int GetDistance(Point p) const override;
    bool IsInsideRect(const Rect& r) const override;
    int GetHandleCount() const override { return 3; }
    int GetHandleKind(int index) const override { return index == 0 ? HandleRadius : HandleAngle; }
    // 0 the middle of the arc, 1 its start, 2 its end.
    Point GetHandle(int index) const override;
    // 0 the radius, 1 the start (the end kept), 2 the end.
    void SetHandleValue(int value, int index) override;
    Point GetCenter() const override { return m_centre; }
    std::unique_ptr<CDDrawingPrimitive> Clone() const override { return std::make_unique<CDPArc>(*this); }

private:
    Point PointAt(double degrees) const;

    Point m_centre;
    int m_radius;
    int m_start;
    int m_sweep;
};

// A text centred on its anchor, turned by its orientation (quarter turns
// clockwise); a fixed text keeps it when the part turns. The size of its box
// is known only once it has been drawn: until then it is 0 by 0.
class CDPText : public CDDrawingPrimitive {
public:
    // A '"' in the text becomes "'": the file format has no escape for it.
    CDPText(Point anchor, int orientation, std::string text, bool fixed);

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    int GetOrientation() const { return m_orientation; }
    bool IsFixed() const { return m_fixed; }
    Size GetCachedSize() const { return m_size; }

    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const override;
    void Write(std::ostream& out) const override;
    void Offset(int dx, int dy) override;
    int GetDistance(Point p) const override;
    bool IsInsideRect(const Rect& r) const override;
    int GetHandleCount() const override { return 1; }
    int GetHandleKind(int) const override { return HandleOrientation; }
    // The corner of the box opposite the text's origin, by its own orientation.
    Point GetHandle(int) const override;
    void SetHandleValue(int value, int) override { m_orientation = value; }
    Point GetCenter() const override { return m_anchor; }
    // The copy measures anew when it is drawn.
    std::unique_ptr<CDDrawingPrimitive> Clone() const override;

private:
    Rect Box() const;

    Point m_anchor;
    int m_orientation;
    std::string m_text;
    bool m_fixed;
    mutable Size m_size;
};

class CDPPolyline : public CDDrawingPrimitive {
public:
    // Open, no points.
    CDPPolyline() = default;
    // Closed, no points; filled or not.
    explicit CDPPolyline(bool filled) : m_closed(true), m_filled(filled) {}
    // An open line of two points.
    CDPPolyline(Point first, Point second) : m_points{first, second} {}

    std::vector<Point>& GetPoints() { return m_points; }
    const std::vector<Point>& GetPoints() const { return m_points; }
    bool IsClosed() const { return m_closed; }
    bool IsFilled() const { return m_filled; }

    void Draw(gdc::CGDC& g, const CDContext& context, Point position, int orientation, bool mirrored) const override;
    void Write(std::ostream& out) const override;
    void Offset(int dx, int dy) override;
    int GetDistance(Point p) const override;
    bool IsInsideRect(const Rect& r) const override;
    int GetHandleCount() const override { return static_cast<int>(m_points.size()); }
    int GetHandleKind(int) const override { return HandlePoint; }
    // Index below GetHandleCount; another one gives (0, 0) and sets nothing.
    Point GetHandle(int index) const override;
    void SetHandle(Point p, int index) override;
    std::unique_ptr<CDDrawingPrimitive> Clone() const override { return std::make_unique<CDPPolyline>(*this); }

private:
    std::vector<Point> m_points;
    bool m_closed = false;
    bool m_filled = false;
};

// The primitive of a library file line split into tokens; null for an unknown
// keyword or a token count that does not fit it.
std::unique_ptr<CDDrawingPrimitive> CreateDrawingPrimitive(const std::vector<std::string>& tokens);

// The text with every '"' replaced by "'" (texts written in double quotes).
std::string WithoutDoubleQuotes(std::string text);

}  // namespace diagram

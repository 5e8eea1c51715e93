#pragma once

#include "diagram/Geometry.h"
#include "platform/gdc/GdcTypes.h"
#include "platform/gdc/styles/DiagramStyles.h"

namespace diagram {

// The transform between logical coordinates and a device's, and the mapper
// that says how each kind of element is drawn. Built by each drawing or mouse
// operation of a view with the view's zoom and scroll origin.
class CDContext {
public:
    // Kinds are the diagram elements of the style sets (gdc::DiagramElement).
    class CDVisualMapper {
    public:
        virtual ~CDVisualMapper() = default;
        virtual gdc::ColorRef MapColor(int kind) const = 0;
        // A pen-width step for CGDC::GetPenWidth.
        virtual int MapPenWidth(int kind) const = 0;
    };

    // Over a style table of gdc::DiagramElementCount entries (colour index in
    // bits 0-7, pen-width step in bits 8-15) and a palette of PaletteSize
    // colours, both owned elsewhere and read at every lookup, so edits show at
    // once.
    class CDTableVisualMapper : public CDVisualMapper {
    public:
        static constexpr int PaletteSize = 16;
        CDTableVisualMapper(const int* table, const gdc::ColorRef* palette) : m_table(table), m_palette(palette) {}
        // Black for a kind or colour index out of range.
        gdc::ColorRef MapColor(int kind) const override;
        int MapPenWidth(int kind) const override;

    private:
        const int* m_table;
        const gdc::ColorRef* m_palette;
    };

    // One colour and pen-width step 0 for every kind (previews, the overview).
    class CDSingleColorVisualMapper : public CDVisualMapper {
    public:
        explicit CDSingleColorVisualMapper(gdc::ColorRef color) : m_color(color) {}
        gdc::ColorRef MapColor(int) const override { return m_color; }
        int MapPenWidth(int) const override { return 0; }

    private:
        gdc::ColorRef m_color;
    };

    CDContext(double scale, int originX, int originY, const CDVisualMapper* mapper)
        : m_scale(scale), m_originX(originX), m_originY(originY), m_mapper(mapper)
    {
    }

    double GetScale() const { return m_scale; }
    Point GetOrigin() const { return {m_originX, m_originY}; }
    const CDVisualMapper& GetMapper() const { return *m_mapper; }

    // Device values stay within +-DeviceLimit, so that a device may add two of
    // them (a centre and a radius) without overflow.
    static constexpr int DeviceLimit = 1 << 29;

    int ToDeviceLength(int length) const;
    // Device units to logical ones, snapped to the nearest multiple of the
    // grid step (halves away from zero) unless the step is 0.
    int ToLogicalLength(int deviceLength, int gridStep) const;
    Point ToDevicePoint(Point p) const;
    // The snapping comes before the origin is taken off.
    Point ToLogicalPoint(Point devicePoint, int gridStep) const;
    Size ToLogicalSize(Size deviceSize, int gridStep) const;
    Rect ToDeviceRect(const Rect& r) const;
    Rect ToLogicalRect(const Rect& deviceRect, int gridStep) const;

private:
    double m_scale;
    int m_originX;
    int m_originY;
    const CDVisualMapper* m_mapper;
};

// The mapper of an output kind (display, clipboard, printing, PostScript
// export) over the application's diagram style set of that kind and its
// palette, which the preferences edit in place.
const CDContext::CDVisualMapper& GetDiagramMapper(gdc::OutputKind kind);

// The value snapped to the nearest multiple of a positive step, halves away
// from zero (a step of 0 or less leaves it).
int SnapToStep(int value, int step);
Point SnapToGrid(Point p, int step);

}  // namespace diagram

#pragma once

#include "platform/gdc/GDC.h"
#include "platform/gdc/MeasureDC.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace gdc {

// Writes a drawing as PostScript: an Encapsulated PostScript file for page
// count 0, else the start of a document of that many pages whose further page
// lines and "showpage" the caller writes into Stream().
//
// Units are tenths of a point, or those of SetUnitSize; y is turned upwards
// inside the bounding rectangle given at construction in tenths of a point.
// Callers make their fonts with CreatePointFont (or at GetFontScale() times
// the point size); text is measured in the device's units through the
// measuring context.
//
// Finish() completes the output and reports a failed write. A file target is
// written beside its path and put in place only by Finish(): a device dropped
// without it (an exception while drawing) leaves no file behind.
class CPostscriptGDC : public CGDC {
public:
    using CMeasureDC = gdc::CMeasureDC;

    // Writes into a seekable stream (a file or a memory stream) from its
    // current position.
    CPostscriptGDC(CMeasureDC& measure, std::ostream& out, const Rect& bounds, int pageCount);
    // Writes the file at path; an empty path makes a new temporary file
    // (GetPath() names it). Throws when the file cannot be created.
    CPostscriptGDC(CMeasureDC& measure, const std::string& path, const Rect& bounds, int pageCount);
    ~CPostscriptGDC() override;

    // Rewrites the bounding-box line for r in place (the y flip keeps the
    // rectangle given at construction).
    void WriteBoundingBox(const Rect& r);
    // Writes the closing line, flushes and, for a file, syncs it and moves it
    // onto its path. Throws "failed to write file" with the path and the
    // system's text when any write failed. Nothing may be drawn after it.
    void Finish();

    // Draws in units of that many tenths of a point instead of one, before
    // anything is drawn: 7.5 makes a pixel of a screen of 96 per inch, so a
    // layout made in the screen's whole pixels, with fonts and text measured
    // there, comes out as on that screen.
    void SetUnitSize(double tenthsOfPoint);

    std::ostream& Stream() { return *m_out; }
    const std::string& GetPath() const { return m_path; }

    bool IsPostscript() const override { return true; }
    Point MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool TextOut(int x, int y, std::string_view text) override;
    bool TextOutRotated(int x, int y, int quarterTurns, std::string_view text) override;
    void BeginPath() override;
    void EndPath() override { m_inPath = false; }
    void StrokePath() override;
    void StrokeAndFillPath() override;
    Font SelectFont(const Font& font) override;
    Brush SelectBrush(const Brush& brush) override;
    Pen SelectPen(const Pen& pen) override;
    const Font& GetCurrentFont() const override { return m_font; }
    const Pen& GetCurrentPen() const override { return m_pen; }
    ColorRef GetPenColor() const override { return m_pen.color; }
    Size GetTextExtent(std::string_view text) override { return m_measure.GetTextExtent(text); }
    ColorRef GetBkColor() const override { return 0; }
    ColorRef SetBkColor(ColorRef) override { return 0; }
    bool DrawEdge(Rect&, unsigned, unsigned) override { return false; }
    void DrawEllipse(const Rect& r, int penFlag = -1, ColorRef color = CurrentPenColor) override;
    void DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag = -1,
                 ColorRef color = CurrentPenColor) override;
    void FillRect(const Rect& r, ColorRef color) override;
    void FillEllipse(const Rect& r, ColorRef color) override;
    bool IsPrinting() const override { return true; }
    int SaveDC() override;
    bool RestoreDC(int saved) override;
    int ExcludeClipRect(const Rect&) override { return 0; }
    int IntersectClipRect(const Rect& r) override;
    // The step itself: a pen made for this device carries its width step.
    int GetPenWidth(int step) const override { return step; }
    ColorRef SetTextColor(ColorRef color) override;
    int GetFontScale() const override;
    double GetFontUnitsPerPoint() const override { return 10.0 / m_unit; }
    int GetTextLineHeight() const override;

private:
    struct OutputFile;

    void WriteHeader();
    void SelectFontName();
    void Put(std::string_view piece) { m_line.append(piece); }
    void Number(double value);
    void Integer(long long value);
    // Points from drawing units; y turned upwards.
    double Pt(double v) const { return v * m_unit * 0.1; }
    double PtY(double y) const { return (m_bounds.top + m_bounds.bottom - y * m_unit) * 0.1; }
    void X(int x) { Number(Pt(x)); }
    void Y(double y) { Number(PtY(y)); }
    void Color(ColorRef color);
    void Text(std::string_view text);
    void LatinFont();
    void EllipsePath(const Rect& r);
    void Flush();
    std::string BoundingBoxLine(const Rect& r) const;

    CMeasureDC& m_measure;
    std::unique_ptr<OutputFile> m_file;
    std::ostream* m_out;
    std::string m_path;
    Rect m_bounds;
    double m_unit = 1;  // tenths of a point per drawing unit
    int m_pageCount;
    std::streamoff m_boundingBoxAt = 0;
    bool m_finished = false;

    Font m_font;
    std::string m_fontName;
    float m_fontSize = 0;
    std::set<std::string> m_latinFonts;
    Point m_position;
    Pen m_pen;
    Brush m_brush;
    ColorRef m_textColor = 0;
    bool m_inPath = false;
    // Numbers are written in general notation until the first line is drawn,
    // in fixed notation with 6 decimals after it.
    bool m_fixed = false;
    std::string m_line;
};

}  // namespace gdc

#pragma once

// What the tests of diagram objects share: a mapper whose colours tell the
// element kind, the fixture library, and symbols made in code for the types
// the fixture lacks.

#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "diagram/Library.h"
#include "platform/gdc/RecordingGDC.h"

namespace diagram_test {

using namespace diagram;

// Colour red = 100 + kind; pen-width step 1 for every kind but Junction (3).
class KindMapper : public CDContext::CDVisualMapper {
public:
    gdc::ColorRef MapColor(int kind) const override { return gdc::Rgb(100 + kind, 0, 0); }
    int MapPenWidth(int kind) const override { return kind == gdc::DiagramJunction ? 3 : 1; }
};

inline gdc::ColorRef KindColor(int kind) { return gdc::Rgb(100 + kind, 0, 0); }

inline const KindMapper& TheKindMapper()
{
    static const KindMapper mapper;
    return mapper;
}

// Scale 1, origin 0: device points equal logical ones.
inline CDContext UnitContext() { return CDContext(1, 0, 0, &TheKindMapper()); }

inline std::string FixturePath(const char* file) { return std::string(MORVEX_TEST_DATA_DIR) + "/" + file; }

// A symbol built in code, owned by the holder and freed when the last part
// lets go.
class OwnedSymbol {
public:
    // pins: connection and start points.
    OwnedSymbol(const std::string& type, const Rect& border, const std::vector<std::pair<Point, Point>>& pins,
                const std::string& shortcut = "X")
        : m_symbol(new CDSymbol("code"))
    {
        m_symbol->SetName("made" + type);
        m_symbol->SetType(type);
        m_symbol->SetShortcut(shortcut);
        m_symbol->SetBorder(border);
        int i = 0;
        for (const auto& [connection, start] : pins) {
            CDSymbolPin& pin = m_symbol->GetPins().emplace_back();
            pin.name = "p" + std::to_string(i++);
            pin.connection = connection;
            pin.start = start;
        }
    }
    ~OwnedSymbol() { m_symbol->SafeDelete(); }
    OwnedSymbol(const OwnedSymbol&) = delete;
    OwnedSymbol& operator=(const OwnedSymbol&) = delete;
    CDSymbol* get() const { return m_symbol; }

private:
    CDSymbol* m_symbol;
};

// Operations of the trace whose description starts with the prefix.
inline std::vector<std::string> TraceStarting(const gdc::CRecordingGDC& g, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : g.Trace())
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

}  // namespace diagram_test

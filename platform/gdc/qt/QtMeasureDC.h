#pragma once

#include "platform/gdc/MeasureDC.h"

#include <QFontMetricsF>

namespace gdc {

// Text metrics of the installed fonts for the PostScript device, a pixel per
// unit of the font's height: fonts in tenths of a point measure at 720 per
// inch, fonts in a screen's pixels as on that screen. Needs the GUI
// application object.
class CQtMeasureDC : public CMeasureDC {
public:
    CQtMeasureDC();
    void SelectFont(const Font& font) override;
    Size GetTextExtent(std::string_view text) override;
    // The font's own ascent, as the screen places its text.
    double GetAscent() override { return m_metrics.ascent(); }

private:
    QFontMetricsF m_metrics;
};

}  // namespace gdc

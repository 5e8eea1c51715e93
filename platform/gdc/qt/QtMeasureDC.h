#pragma once

#include "platform/gdc/MeasureDC.h"

#include <QFontMetricsF>

namespace gdc {

// Text metrics of the installed fonts at 72 per inch, a pixel per point, for
// the PostScript device. Needs the GUI application object.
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

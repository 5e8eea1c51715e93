#include "platform/gdc/qt/QtMeasureDC.h"

#include "platform/gdc/qt/WindowsGDC.h"

#include <QString>

#include <cmath>

namespace gdc {

CQtMeasureDC::CQtMeasureDC()
    : m_metrics(ToQFont(Font{}))
{
}

void CQtMeasureDC::SelectFont(const Font& font)
{
    // Pixel-sized fonts measure the same at any resolution: a pixel is a unit.
    m_metrics = QFontMetricsF(ToQFont(font));
}

Size CQtMeasureDC::GetTextExtent(std::string_view text)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {static_cast<int>(std::lround(m_metrics.horizontalAdvance(s))), static_cast<int>(std::lround(m_metrics.height()))};
}

}  // namespace gdc

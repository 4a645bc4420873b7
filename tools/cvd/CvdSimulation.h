#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// How colours look to a cook with a colour-vision deficiency: the matrices of
// Machado, Oliveira and Fernandes (2009) at severity 1.0, applied in linear
// RGB, and the CIEDE2000 colour difference to measure what is left apart.
namespace Cvd {

enum class Deficiency { none, protanopia, deuteranopia, tritanopia };

inline const QList<Deficiency> kAllDeficiencies{Deficiency::none, Deficiency::protanopia, Deficiency::deuteranopia,
                                                Deficiency::tritanopia};

// "normal", "protanopia", "deuteranopia", "tritanopia".
QString nameOf(Deficiency deficiency);

QColor simulate(const QColor &color, Deficiency deficiency);
// Every pixel converted; alpha kept.
QImage simulate(const QImage &image, Deficiency deficiency);

// CIELAB under D65.
struct Lab {
    double L = 0;
    double a = 0;
    double b = 0;
};
Lab toLab(const QColor &color);
double deltaE2000(const Lab &x, const Lab &y);
inline double deltaE2000(const QColor &x, const QColor &y)
{
    return deltaE2000(toLab(x), toLab(y));
}

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &x, const QColor &y);

} // namespace Cvd

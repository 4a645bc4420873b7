/*
 * Simulates how colours look with a colour vision deficiency and measures how far apart two
 * colours are. Colours are decoded from sRGB to linear light, where the matrices and luminance
 * weights apply, and simulated ones are encoded again. An image takes the same path as a single
 * colour, but through lookup tables. For measuring, toLab() prepares the input of deltaE2000(),
 * while contrastRatio() works on luminance alone.
 */
#include "CvdSimulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Cvd {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. 2009, severity 1.0, for linear RGB.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
// Each row adds up to 1 within rounding, as in the other two matrices, so greys and white come out
// unchanged: 0.367322 + 0.860646 - 0.227968 = 1.
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779},
                              {-0.078411, 0.930809, 0.147602},
                              {0.004733, 0.691367, 0.303900}}};

// Takes an sRGB channel from 0 to 1. Near black the curve is a straight line, above that a power:
// 0.5 becomes about 0.214.
double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toEncoded(double c)
{
    // The matrices can leave the range: pure green under protanopia gives red 1.052583 and blue
    // -0.048116, which become 1 and 0 here.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Fine enough that no 8-bit level is skipped. The encoding curve is steepest near black, with
// slope 12.92, so one step moves the result by at most 12.92 / 4096 * 255, about 0.8 of a level.
constexpr int kSteps = 4096;

// Null stands for "no deficiency"; both simulate() functions then leave the colours as they are.
const Matrix *matrixOf(Deficiency deficiency)
{
    switch (deficiency) {
    case Deficiency::protanopia: return &kProtanopia;
    case Deficiency::deuteranopia: return &kDeuteranopia;
    case Deficiency::tritanopia: return &kTritanopia;
    case Deficiency::none: break;
    }
    return nullptr;
}

std::array<double, 3> linearOf(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return {toLinear(rgb.redF()), toLinear(rgb.greenF()), toLinear(rgb.blueF())};
}

std::array<double, 3> transform(const Matrix &m, const std::array<double, 3> &v)
{
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double relativeLuminance(const QColor &color)
{
    const auto l = linearOf(color);
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

QString nameOf(Deficiency deficiency)
{
    switch (deficiency) {
    case Deficiency::protanopia: return QStringLiteral("protanopia");
    case Deficiency::deuteranopia: return QStringLiteral("deuteranopia");
    case Deficiency::tritanopia: return QStringLiteral("tritanopia");
    case Deficiency::none: break;
    }
    return QStringLiteral("normal");
}

QColor simulate(const QColor &color, Deficiency deficiency)
{
    const Matrix *m = matrixOf(deficiency);
    if (!m)
        return color;
    const auto out = transform(*m, linearOf(color));
    return QColor::fromRgbF(float(toEncoded(out[0])), float(toEncoded(out[1])), float(toEncoded(out[2])),
                            color.alphaF());
}

QImage simulate(const QImage &image, Deficiency deficiency)
{
    const Matrix *m = matrixOf(deficiency);
    // In this format a pixel is one QRgb and its colours are not multiplied by alpha, which the
    // row access and the tables below rely on. The result has this format even when nothing is
    // simulated.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!m)
        return out;
    // An 8-bit channel has just 256 values, so decoding each once replaces a pow per pixel.
    std::array<double, 256> linear{};
    for (int i = 0; i < 256; ++i)
        linear[i] = toLinear(i / 255.0);
    // Linear light back to 8 bits through a fine table: a pow per channel
    // of a full screen would take seconds.
    std::array<int, kSteps + 1> encoded{};
    for (int i = 0; i <= kSteps; ++i)
        encoded[i] = int(std::lround(toEncoded(double(i) / kSteps) * 255.0));
    // Rounds to the nearest step and clamps before indexing: 1.052583 would be step 4311 and is
    // read at 4096, and -0.048116 would be -197 and is read at 0. The table has kSteps + 1 entries
    // because both ends are included.
    const auto back = [&encoded](double v) { return encoded[std::clamp(int(std::lround(v * kSteps)), 0, kSteps)]; };
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const auto v = transform(*m, {linear[qRed(p)], linear[qGreen(p)], linear[qBlue(p)]});
            line[x] = qRgba(back(v[0]), back(v[1]), back(v[2]), qAlpha(p));
        }
    }
    return out;
}

Lab toLab(const QColor &color)
{
    const auto l = linearOf(color);
    // sRGB to XYZ, D65, normalised by the white point.
    const double x = (0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2]) / 0.95047;
    // Needs no division, since the weights already give white a y of 1.
    const double y = 0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2];
    const double z = (0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2]) / 1.08883;
    const auto f = [](double t) {
        // Below e a straight line replaces the cube root, which is too steep near zero. The two
        // meet at e: k * e is 8, and (8 + 16) / 116 equals the cube root of e, about 0.207.
        constexpr double e = 216.0 / 24389.0;
        constexpr double k = 24389.0 / 27.0;
        return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    // White has fy = 1 and so L = 100; black has fy = 16 / 116 and so L = 0. Equal fx, fy and fz,
    // a neutral grey, give a = b = 0.
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Sharma, Wu and Dalal's formulation, with kL = kC = kH = 1.
double deltaE2000(const Lab &p, const Lab &q)
{
    const double c1 = std::hypot(p.a, p.b);
    const double c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // Stretches the a axis for weak colours: g is 0.5 for greys, about 0.146 at a mean chroma of
    // 25, and fades towards 0 for strong ones.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.a;
    const double a2 = (1.0 + g) * q.a;
    const double c1p = std::hypot(a1, p.b);
    const double c2p = std::hypot(a2, q.b);
    // Gives an angle from 0 up to 360 degrees, so -90 becomes 270. A grey has no hue and gets 0,
    // which the mean hue below depends on.
    const auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1p = hue(p.b, a1);
    const double h2p = hue(q.b, a2);

    const double dL = q.L - p.L;
    const double dC = c2p - c1p;
    double dh = 0.0;
    // With a grey on either side the hue difference stays 0. Otherwise it takes the short way
    // round the circle: from 350 to 10 is -340, corrected to 20.
    if (c1p * c2p != 0.0) {
        dh = h2p - h1p;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

    const double lMean = (p.L + q.L) / 2.0;
    const double cMeanP = (c1p + c2p) / 2.0;
    // When one colour is grey its hue is 0, so the plain sum is already the other's hue. Otherwise
    // the mean lies on the shorter arc: 300 and 20 are 280 apart with a sum of 320, so the mean is
    // (320 + 360) / 2 = 340, not 160.
    double hMean = h1p + h2p;
    if (c1p * c2p != 0.0) {
        if (std::abs(h1p - h2p) <= 180.0)
            hMean = (h1p + h2p) / 2.0;
        else
            hMean = (h1p + h2p < 360.0) ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(radians(hMean - 30.0)) + 0.24 * std::cos(radians(2.0 * hMean))
        + 0.32 * std::cos(radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(radians(4.0 * hMean - 63.0));
    // Peaks at 30 degrees for a mean hue of 275, in the blues, and fades quickly to either side.
    // Through rt it ties chroma and hue differences together there, while elsewhere rt is close to
    // 0.
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMeanP, 7.0);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    // Smallest, at 1, for a mean lightness of 50, so a lightness difference counts most in the
    // middle of the scale. At 100 it is about 1.75.
    const double sl = 1.0 + 0.015 * std::pow(lMean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * cMeanP;
    const double sh = 1.0 + 0.015 * cMeanP * t;
    const double rt = -std::sin(radians(2.0 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

double contrastRatio(const QColor &x, const QColor &y)
{
    const double a = relativeLuminance(x);
    const double b = relativeLuminance(y);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21 and equal colours give 1; the added 0.05 also keeps the divisor
    // above zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace Cvd

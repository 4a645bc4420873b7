/*
 * Paints a blurred picture of coloured orbs, made small and stretched over the item. A geometry
 * change only sets the texture size; the next paint sees that the kept picture no longer fits and
 * renders a new one. Rendering draws radial gradients over an opaque base, then blurs them in two
 * passes, along rows and along columns. Later paints at the same size just draw the kept image.
 */
#include "KitchenOrbs.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Orb {
    double x, y, r; // centre as a share of the area; radius as a share of its longer side
    QRgb colour;
};

constexpr std::array<Orb, 11> kOrbs{{
    {0.10, 0.18, 0.26, 0xf97316},
    {0.34, 0.08, 0.20, 0xf59e0b},
    {0.62, 0.16, 0.24, 0xea580c},
    {0.90, 0.12, 0.22, 0xfbbf24},
    {0.20, 0.62, 0.28, 0xdc2626},
    {0.50, 0.50, 0.22, 0xf59e0b},
    {0.78, 0.58, 0.26, 0xb91c1c},
    {0.95, 0.88, 0.20, 0xf97316},
    {0.06, 0.95, 0.22, 0xfb923c},
    {0.45, 0.92, 0.24, 0xd97706},
    {0.70, 0.86, 0.16, 0x0d9488},
}};
constexpr QRgb kBase = 0x0c0a09;

// One pass along rows (or columns, when `columns`), premultiplied ARGB.
void blurPass(const QImage &from, QImage &to, const std::vector<float> &kernel, bool columns)
{
    // The kernel length is odd, so its middle entry falls on the pixel being computed.
    const int radius = int(kernel.size() / 2);
    const int w = from.width();
    const int h = from.height();
    const int lines = columns ? w : h;
    const int length = columns ? h : w;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                // Past an edge the border pixel is repeated, so the weights still add up to 1 and
                // the rim does not darken.
                const int j = std::clamp(i + k, 0, length - 1);
                const QRgb p = columns ? reinterpret_cast<const QRgb *>(from.constScanLine(j))[line]
                                       : reinterpret_cast<const QRgb *>(from.constScanLine(line))[j];
                const float weight = kernel[size_t(k + radius)];
                sum[0] += weight * float(qAlpha(p));
                sum[1] += weight * float(qRed(p));
                sum[2] += weight * float(qGreen(p));
                sum[3] += weight * float(qBlue(p));
            }
            // The channels are premultiplied, so they can be averaged separately without
            // transparent pixels tinting the result.
            const QRgb out = qRgba(qRound(sum[1]), qRound(sum[2]), qRound(sum[3]), qRound(sum[0]));
            if (columns)
                reinterpret_cast<QRgb *>(to.scanLine(i))[line] = out;
            else
                reinterpret_cast<QRgb *>(to.scanLine(line))[i] = out;
        }
    }
}

} // namespace

KitchenOrbs::KitchenOrbs(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

QImage KitchenOrbs::gaussianBlur(const QImage &image, double sigma)
{
    // The passes read pixels as QRgb, which needs this 32-bit format. A sigma of zero or less
    // returns the converted image unblurred.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || source.isNull())
        return source;
    // Three sigmas either side hold nearly all of the curve: a sigma of 8.75 gives a radius of 27
    // and 55 weights.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const float weight = float(std::exp(-(k * k) / (2 * sigma * sigma)));
        kernel[size_t(k + radius)] = weight;
        total += weight;
    }
    // Cutting off the tails and leaving out the Gaussian's constant factor changes the sum, so
    // dividing by it keeps the brightness unchanged.
    for (float &weight : kernel)
        weight /= total;
    QImage across(source.size(), source.format());
    blurPass(source, across, kernel, false);
    // The second pass may overwrite source because it reads only from across.
    blurPass(across, source, kernel, true);
    return source;
}

QImage KitchenOrbs::render(QSizeF size, QSize pixels, double sigma)
{
    if (size.isEmpty() || pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // fromRgb ignores the alpha bits and makes the colour opaque, which the item's opaque painting
    // relies on.
    image.fill(QColor::fromRgb(kBase));
    const double scale = pixels.width() / size.width();
    {
        // The painter lives in its own block so that it has finished with the image before the
        // blur reads it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, pixels.height() / size.height());
        const double unit = std::max(size.width(), size.height());
        for (const Orb &orb : kOrbs) {
            const QPointF centre(orb.x * size.width(), orb.y * size.height());
            const double radius = orb.r * unit;
            QRadialGradient gradient(centre, radius);
            QColor colour = QColor::fromRgb(orb.colour);
            colour.setAlphaF(0.55f);
            gradient.setColorAt(0.0, colour);
            colour.setAlphaF(0.0f);
            // The light is gone at half the radius: with r 0.26 and a longer side of 1920, the
            // radius is 499.2 and the fade ends at 249.6.
            gradient.setColorAt(0.5, colour);
            painter.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), gradient);
        }
    }
    // Sigma is scaled to texture pixels: 1920 logical pixels on a 240 pixel texture give 0.125, so
    // 70 becomes 8.75.
    return gaussianBlur(image, sigma * scale);
}

void KitchenOrbs::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A smaller texture, stretched when drawn: the picture is made only at that size.
    setTextureSize(QSize(std::max(1, int(std::ceil(newGeometry.width() / kReduction))),
                         std::max(1, int(std::ceil(newGeometry.height() / kReduction)))));
}

void KitchenOrbs::paint(QPainter *painter)
{
    // Made when first drawn at a size, not at every step of a window's layout.
    if (m_picture.size() != textureSize() || m_pictureArea != size())
        m_picture = render(size(), textureSize());
    m_pictureArea = size();
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_picture);
}

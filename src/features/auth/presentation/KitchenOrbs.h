#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The backdrop's warm light: eleven soft orbs in kitchen tones on a
// near-black base, blurred (a Gaussian of sigma 70) once when the size
// changes, at an eighth of the size and drawn stretched, which a blur that
// wide cannot tell apart. Plain pixels, so both renderers (OpenGL and Qt
// Quick's software one) show the same picture, and no shader runs per frame.
class KitchenOrbs : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit KitchenOrbs(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    // The picture for an area of `size` logical pixels, `pixels` large;
    // sigma in logical pixels.
    static QImage render(QSizeF size, QSize pixels, double sigma = kSigma);
    // A separable Gaussian blur, edges clamped; sigma in pixels of `image`.
    static QImage gaussianBlur(const QImage &image, double sigma);

    static constexpr double kSigma = 70;
    static constexpr int kReduction = 8;

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QImage m_picture;
    QSizeF m_pictureArea;
};

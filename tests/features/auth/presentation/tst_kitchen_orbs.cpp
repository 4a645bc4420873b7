// The backdrop's orbs are made as plain pixels: a Gaussian blur true to its
// sigma, a picture without hard edges whose warm orbs sit where they should,
// and the eighth-size picture stretched looks like the full-size one.
#include "KitchenOrbs.h"

#include <QTest>

#include <cmath>

namespace {

// Largest step between neighbouring pixels, in any channel.
int largestStep(const QImage &image)
{
    int step = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = image.pixel(x + 1, y);
            step = std::max({step, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    return step;
}

} // namespace

class TestKitchenOrbs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blurFollowsItsSigma_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::newRow("2 px") << 2.0;
        QTest::newRow("5 px") << 5.0;
        QTest::newRow("8.75 px, the backdrop's") << 8.75;
    }

    void blurFollowsItsSigma()
    {
        QFETCH(double, sigma);
        // A white left half on black: a blurred edge is the Gaussian's
        // cumulative curve, 50 % on the edge and 84 % one sigma inside.
        QImage edge(200, 8, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::black);
        for (int y = 0; y < edge.height(); ++y)
            for (int x = 0; x < 100; ++x)
                edge.setPixel(x, y, qRgb(255, 255, 255));
        const QImage blurred = KitchenOrbs::gaussianBlur(edge, sigma);
        QCOMPARE(blurred.size(), edge.size());
        const auto level = [&](double x) { // between pixel centres
            const int left = int(std::floor(x - 0.5));
            const double t = x - 0.5 - left;
            return ((1 - t) * qRed(blurred.pixel(left, 4)) + t * qRed(blurred.pixel(left + 1, 4))) / 255.0;
        };
        QVERIFY2(std::abs(level(100) - 0.5) < 0.02, qPrintable(QString::number(level(100))));
        QVERIFY2(std::abs(level(100 - sigma) - 0.841) < 0.03, qPrintable(QString::number(level(100 - sigma))));
        QVERIFY2(std::abs(level(100 + sigma) - 0.159) < 0.03, qPrintable(QString::number(level(100 + sigma))));
        QCOMPARE(qRed(blurred.pixel(0, 4)), 255); // far from the edge nothing moves
        QCOMPARE(qRed(blurred.pixel(199, 4)), 0);
    }

    void pictureHasWarmSoftOrbs()
    {
        const QImage picture = KitchenOrbs::render(QSizeF(1920, 1080), QSize(240, 135));
        QCOMPARE(picture.size(), QSize(240, 135));
        QVERIFY2(largestStep(picture) <= 6, "hard edges in the picture");
        // The blur spreads the light: a spot outside every orb's painted
        // disc gets some, the middle of an orb gives some away.
        const QImage sharp = KitchenOrbs::render(QSizeF(1920, 1080), QSize(240, 135), 0);
        QCOMPARE(sharp.pixelColor(84, 47), QColor(0x0c0a09));
        QVERIFY2(picture.pixelColor(84, 47).red() > 0x0c, qPrintable(picture.pixelColor(84, 47).name()));
        QVERIFY(picture.pixelColor(120, 67).red() + 5 < sharp.pixelColor(120, 67).red());
        // The amber orb in the middle against the base colour in a gap between orbs.
        const QColor middle = picture.pixelColor(120, 67);
        QVERIFY2(middle.red() > 60 && middle.red() > 2 * middle.blue(), qPrintable(middle.name()));
        QVERIFY(middle.red() > picture.pixelColor(0, 67).red() / 2);
        QCOMPARE(KitchenOrbs::render(QSizeF(1920, 1080), QSize(240, 135)), picture);
        QVERIFY(KitchenOrbs::render(QSizeF(0, 0), QSize(1, 1)).isNull());
    }

    void eighthSizeLooksLikeFullSize()
    {
        const QSizeF area(320, 180);
        const QImage full = KitchenOrbs::render(area, area.toSize());
        const QImage stretched = KitchenOrbs::render(area, QSize(40, 23))
                                     .scaled(area.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = full.pixel(x, y);
                const QRgb b = stretched.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        const double perChannel = difference / (3.0 * full.width() * full.height());
        QVERIFY2(perChannel < 2.0, qPrintable(QString::number(perChannel)));
    }
};

QTEST_MAIN(TestKitchenOrbs)
#include "tst_kitchen_orbs.moc"

// Which renderer the display starts with: what the installer set in the
// environment or the preference file wins, otherwise OpenGL's own name
// decides, and the OpenGL probe (a context made at start-up) only runs when
// nothing else decided.
#include "RendererChoice.h"

#include "core/storage/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Renderer = RendererChoice::Renderer;
Q_DECLARE_METATYPE(Renderer)

class TestRendererChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decides_data()
    {
        QTest::addColumn<QString>("quickBackend");
        QTest::addColumn<QString>("rhiBackend");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("openGl"); // "-" = no OpenGL context could be made
        QTest::addColumn<Renderer>("expected");
        QTest::addColumn<bool>("probes");
        QTest::addColumn<QString>("reason");

        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        QTest::newRow("llvmpipe") << "" << "" << "" << llvmpipe << Renderer::Software << true
                                  << "OpenGL is llvmpipe (LLVM 15.0.6, 256 bits), a software rasteriser";
        QTest::newRow("softpipe") << "" << "" << "auto" << "softpipe" << Renderer::Software << true << "softpipe";
        QTest::newRow("swrast") << "" << "" << "" << "Mesa swrast" << Renderer::Software << true << "swrast";
        QTest::newRow("classic software rasterizer")
            << "" << "" << "" << "Software Rasterizer" << Renderer::Software << true << "a software rasteriser";
        QTest::newRow("real GPU keeps Qt's default")
            << "" << "" << "" << intel << Renderer::Default << true << "OpenGL is Mesa Intel";
        QTest::newRow("AMD GPU") << "" << "" << "" << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"
                                 << Renderer::Default << true << "radeonsi";
        QTest::newRow("no OpenGL at all") << "" << "" << "" << "-" << Renderer::Software << true
                                          << "no OpenGL context could be made";
        QTest::newRow("environment software")
            << "software" << "" << "gpu" << intel << Renderer::Software << false << "QT_QUICK_BACKEND=software";
        QTest::newRow("environment other backend wins over llvmpipe")
            << "rhi" << "" << "" << llvmpipe << Renderer::Default << false << "QT_QUICK_BACKEND=rhi";
        QTest::newRow("environment RHI backend")
            << "" << "opengl" << "software" << llvmpipe << Renderer::Default << false << "QSG_RHI_BACKEND=opengl";
        QTest::newRow("preference software on a GPU")
            << "" << "" << "software" << intel << Renderer::Software << false << "\"software\" in the preference file";
        QTest::newRow("preference gpu on llvmpipe")
            << "" << "" << "gpu" << llvmpipe << Renderer::Default << false << "\"gpu\" in the preference file";
        QTest::newRow("preference in other letters") << "" << "" << " Software " << intel << Renderer::Software
                                                     << false << "preference file";
        QTest::newRow("unknown preference is ignored, and said so")
            << "" << "" << "fast" << llvmpipe << Renderer::Software << true << "\"fast\" is not auto, software or gpu";
    }

    void decides()
    {
        QFETCH(QString, quickBackend);
        QFETCH(QString, rhiBackend);
        QFETCH(QString, preference);
        QFETCH(QString, openGl);
        QFETCH(Renderer, expected);
        QFETCH(bool, probes);
        QFETCH(QString, reason);

        int probed = 0;
        const RendererChoice choice = RendererChoice::decide({quickBackend, rhiBackend, preference, true}, [&] {
            ++probed;
            return openGl == QLatin1String("-") ? std::nullopt : std::optional<QString>(openGl);
        });
        QCOMPARE(choice.renderer(), expected);
        QCOMPARE(probed, probes ? 1 : 0);
        QVERIFY2(choice.reason().contains(reason), qPrintable(choice.reason()));
        QVERIFY(choice.describe().startsWith(expected == Renderer::Software ? "software renderer: " : "default renderer: "));
    }

    // Without a graphics chip's node nothing needs probing; what the installer
    // set still wins.
    void noGraphicsChipNeedsNoProbe_data()
    {
        QTest::addColumn<QString>("quickBackend");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<Renderer>("expected");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing set") << "" << "" << Renderer::Software << "no graphics chip";
        QTest::newRow("auto") << "" << "auto" << Renderer::Software << "no graphics chip";
        QTest::newRow("preference gpu") << "" << "gpu" << Renderer::Default << "\"gpu\" in the preference file";
        QTest::newRow("environment") << "rhi" << "" << Renderer::Default << "QT_QUICK_BACKEND=rhi";
    }
    void noGraphicsChipNeedsNoProbe()
    {
        QFETCH(QString, quickBackend);
        QFETCH(QString, preference);
        QFETCH(Renderer, expected);
        QFETCH(QString, reason);
        int probed = 0;
        const RendererChoice choice = RendererChoice::decide({quickBackend, {}, preference, false}, [&] {
            ++probed;
            return std::optional<QString>(QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
        });
        QCOMPARE(choice.renderer(), expected);
        QCOMPARE(probed, 0);
        QVERIFY2(choice.reason().contains(reason), qPrintable(choice.reason()));
    }

    void findsAGraphicsChip_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<bool>("found");
        QTest::newRow("no dri folder") << QStringList{"null", "tty0"} << false;
        QTest::newRow("empty dri folder") << QStringList{"dri/"} << false;
        QTest::newRow("render node") << QStringList{"dri/renderD128"} << true;
        QTest::newRow("card only") << QStringList{"dri/card0"} << true;
        QTest::newRow("NVIDIA's own driver") << QStringList{"nvidiactl", "nvidia0"} << true;
    }
    void findsAGraphicsChip()
    {
        QFETCH(QStringList, nodes);
        QFETCH(bool, found);
        QTemporaryDir dev;
        for (const QString &node : nodes) {
            if (node.endsWith('/')) {
                QVERIFY(QDir(dev.path()).mkpath(node));
                continue;
            }
            QVERIFY(QDir(dev.path()).mkpath(QFileInfo(node).path()));
            QFile file(dev.filePath(node));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(RendererChoice::hasGraphicsDevice(dev.path()), found);
    }

    void readsTheEnvironmentAndThePreferenceFile()
    {
        QTemporaryDir dir;
        auto store = PreferenceStore::open(dir.filePath("preferences.json"));
        (void)store->setString(RendererChoice::kPreferenceKey, "gpu");
        qputenv("QT_QUICK_BACKEND", "");
        qputenv("QMLSCENE_DEVICE", "software");
        qputenv("QSG_RHI_BACKEND", "vulkan");
        const RendererChoice::Inputs inputs = RendererChoice::inputsOf(*store);
        qunsetenv("QMLSCENE_DEVICE");
        qunsetenv("QSG_RHI_BACKEND");
        QCOMPARE(inputs.quickBackend, QStringLiteral("software"));
        QCOMPARE(inputs.rhiBackend, QStringLiteral("vulkan"));
        QCOMPARE(inputs.preference, QStringLiteral("gpu"));
        QCOMPARE(RendererChoice::inputsOf(*store).quickBackend, QString());
    }
};

QTEST_GUILESS_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"

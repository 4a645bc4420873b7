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
// Lets the enum travel through addColumn<Renderer>() and QFETCH, which pass test values by their
// Qt meta-type.
Q_DECLARE_METATYPE(Renderer)

namespace {

// A /dev of its own: "dri/card0" a device node (a plain file will do),
// "dri/" an empty folder, "dri/by-path/x -> ../card0" a link.
bool makeDev(const QTemporaryDir &dev, const QStringList &nodes)
{
    // Node names are relative to the temporary folder, so the machine's real /dev is neither read
    // nor changed.
    const QDir root(dev.path());
    for (const QString &node : nodes) {
        // The trailing slash is the only mark of a folder. mkpath() also succeeds when the folder
        // is already there.
        if (node.endsWith('/')) {
            if (!root.mkpath(node))
                return false;
            continue;
        }
        // Without an arrow section() returns the whole string, so "dri/card0" passes through
        // unchanged, while "dri/by-path/x -> ../card0" gives "dri/by-path/x".
        const QString path = node.section(QStringLiteral(" -> "), 0, 0);
        // The parent has to exist before a link or file can go into it. For a bare name such as
        // "null" the parent is ".", which mkpath() accepts.
        if (!root.mkpath(QFileInfo(path).path()))
            return false;
        if (node.contains(QStringLiteral(" -> "))) {
            // QFile::link() takes the target first and the link's own name second. The target
            // stays relative to the link's folder, so "../card0" seen from dri/by-path means
            // dri/card0. It may dangle for a while: the lists below name their links before the
            // files they point to.
            if (!QFile::link(node.section(QStringLiteral(" -> "), 1), dev.filePath(path)))
                return false;
            continue;
        }
        // Opening for writing creates the empty file, and the destructor closes it.
        QFile file(dev.filePath(path));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    // Callers wrap the result in QVERIFY, so a half-built folder ends the row instead of giving a
    // misleading answer.
    return true;
}

} // namespace

// Qt Test runs each slot once per row of the _data slot with the same name. The deciding tests
// hand decide() a lambda in place of the real OpenGL probe; it counts its calls, so a row can
// check both the answer and whether OpenGL was asked at all.
class TestRendererChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In the rows that expect no probe, the OpenGL name is chosen to point to the opposite
    // renderer. If decide() listened to it anyway, the expected renderer would fail along with the
    // call count.
    void decides_data()
    {
        QTest::addColumn<QString>("quickBackend");
        QTest::addColumn<QString>("rhiBackend");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("openGl"); // "-" = no OpenGL context could be made
        QTest::addColumn<Renderer>("expected");
        QTest::addColumn<bool>("probes");
        // Only a fragment that the full reason has to contain, so a row can pin as much or as
        // little of the wording as matters to it.
        QTest::addColumn<QString>("reason");

        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        QTest::newRow("llvmpipe") << "" << "" << "" << llvmpipe << Renderer::Software << true
                                  << "OpenGL is llvmpipe (LLVM 15.0.6, 256 bits), a software rasteriser";
        // "auto" counts as no preference: the probe still runs, just as it does for an empty
        // string.
        QTest::newRow("softpipe") << "" << "" << "auto" << "softpipe" << Renderer::Software << true << "softpipe";
        QTest::newRow("swrast") << "" << "" << "" << "Mesa swrast" << Renderer::Software << true << "swrast";
        // The match with the name ignores case. The expected fragment, spelt with an "s", can't
        // come from the OpenGL name, so it proves that decide() itself judged this to be a
        // software rasteriser.
        QTest::newRow("classic software rasterizer")
            << "" << "" << "" << "Software Rasterizer" << Renderer::Software << true << "a software rasteriser";
        QTest::newRow("real GPU keeps Qt's default")
            << "" << "" << "" << intel << Renderer::Default << true << "OpenGL is Mesa Intel";
        // A real GPU whose name also mentions LLVM. A test for "LLVM" alone would take it for
        // llvmpipe and give it the software renderer.
        QTest::newRow("AMD GPU") << "" << "" << "" << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"
                                 << Renderer::Default << true << "radeonsi";
        QTest::newRow("no OpenGL at all") << "" << "" << "" << "-" << Renderer::Software << true
                                          << "no OpenGL context could be made";
        // The environment is stronger than the preference file: "gpu" is set there too and loses.
        QTest::newRow("environment software")
            << "software" << "" << "gpu" << intel << Renderer::Software << false << "QT_QUICK_BACKEND=software";
        // Any backend other than software that is named here leaves the choice to Qt, so the
        // result is Default even though OpenGL would be llvmpipe.
        QTest::newRow("environment other backend wins over llvmpipe")
            << "rhi" << "" << "" << llvmpipe << Renderer::Default << false << "QT_QUICK_BACKEND=rhi";
        // QSG_RHI_BACKEND also outranks the preference: "software" in the file does not win
        // against it.
        QTest::newRow("environment RHI backend")
            << "" << "opengl" << "software" << llvmpipe << Renderer::Default << false << "QSG_RHI_BACKEND=opengl";
        QTest::newRow("preference software on a GPU")
            << "" << "" << "software" << intel << Renderer::Software << false << "\"software\" in the preference file";
        QTest::newRow("preference gpu on llvmpipe")
            << "" << "" << "gpu" << llvmpipe << Renderer::Default << false << "\"gpu\" in the preference file";
        // Case and surrounding spaces in the preference do not matter.
        QTest::newRow("preference in other letters") << "" << "" << " Software " << intel << Renderer::Software
                                                     << false << "preference file";
        // A value that isn't understood decides nothing, so the probe runs and llvmpipe leads to
        // Software. The reason still has to quote the bad value, so that whoever typed it can find
        // it.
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

        // Captured by reference in the lambda below, so it holds the number of probes once
        // decide() returns.
        int probed = 0;
        // The last input, true, says that a graphics device exists. With false the probing rows
        // would end before OpenGL was asked.
        const RendererChoice choice = RendererChoice::decide({quickBackend, rhiBackend, preference, true}, [&] {
            ++probed;
            // The QString is wrapped explicitly because the two branches of ?: need a common type,
            // and std::nullopt and a plain QString have none.
            return openGl == QLatin1String("-") ? std::nullopt : std::optional<QString>(openGl);
        });
        QCOMPARE(choice.renderer(), expected);
        // An exact count: a second probe would fail the row just as a needless one does.
        QCOMPARE(probed, probes ? 1 : 0);
        // Prints the actual reason on failure, which a bare QVERIFY would not show.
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
        // Software here comes from the missing device alone, since neither the environment nor the
        // preference says anything.
        QTest::newRow("nothing set") << "" << "" << Renderer::Software << "no graphics chip";
        QTest::newRow("auto") << "" << "auto" << Renderer::Software << "no graphics chip";
        // An explicit "gpu" is obeyed even when no device was found, and so is the environment in
        // the next row.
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
        // The false at the end stands for a machine without a graphics device. The lambda offers a
        // real GPU's name, which would turn the first two rows into Default if it were used.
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
        // Ordinary nodes in /dev do not count as graphics.
        QTest::newRow("no dri folder") << QStringList{"null", "tty0"} << false;
        // The folder alone is not enough; it has to hold a device.
        QTest::newRow("empty dri folder") << QStringList{"dri/"} << false;
        QTest::newRow("render node") << QStringList{"dri/renderD128"} << true;
        QTest::newRow("card only") << QStringList{"dri/card0"} << true;
        // These nodes lie directly in /dev, so a chip has to be found even when there is no dri
        // folder.
        QTest::newRow("NVIDIA's own driver") << QStringList{"nvidiactl", "nvidia0"} << true;
    }
    void findsAGraphicsChip()
    {
        QFETCH(QStringList, nodes);
        QFETCH(bool, found);
        // A fresh folder for each row, removed at the end of it, so no nodes are left over from
        // the row before.
        QTemporaryDir dev;
        QVERIFY(makeDev(dev, nodes));
        QCOMPARE(RendererChoice::hasGraphicsDevice(dev.path()), found);
    }

    // The whole automatic choice on the machines the display is sold with,
    // from what /dev holds to what OpenGL calls itself. The small ARM boxes
    // draw with a real GPU through Mesa (a Pi's V3D, a Mali under Panfrost),
    // which keeps OpenGL; one whose Mesa does not know its chip falls back to
    // llvmpipe, which gets the software renderer.
    void decidesOnTheMachine_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QString>("openGl"); // "-" = no OpenGL context could be made
        QTest::addColumn<Renderer>("expected");
        QTest::addColumn<bool>("probes");
        QTest::addColumn<QString>("reason");

        // Raspberry Pi OS bookworm on a Pi 4: the display controller (vc4)
        // and the GPU (v3d) are two devices.
        const QStringList pi4{"dri/by-path/platform-fec00000.v3d-card -> ../card0",
                              "dri/by-path/platform-fec00000.v3d-render -> ../renderD128",
                              "dri/by-path/platform-gpu-card -> ../card1", "dri/card0", "dri/card1",
                              "dri/renderD128"};
        const QStringList pi5{"dri/by-path/platform-1002000000.v3d-card -> ../card0",
                              "dri/by-path/platform-1002000000.v3d-render -> ../renderD128",
                              "dri/by-path/platform-axi:gpu-card -> ../card1", "dri/card0", "dri/card1",
                              "dri/renderD128"};
        // A Pi 3 (or a Pi 4 on the older driver): one device for both.
        const QStringList vc4{"dri/card0", "dri/renderD128"};
        // A card node without a render node. It still counts as a graphics device, so OpenGL is
        // asked, and its name settles the matter.
        const QStringList displayOnly{"dri/by-path/platform-display-card -> ../card0", "dri/card0"};
        const QStringList pc{"dri/by-path/pci-0000:00:02.0-card -> ../card0",
                             "dri/by-path/pci-0000:00:02.0-render -> ../renderD128", "dri/card0",
                             "dri/renderD128"};
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 128 bits)");

        QTest::newRow("Pi 4: V3D 4.2") << pi4 << "V3D 4.2" << Renderer::Default << true << "OpenGL is V3D 4.2";
        QTest::newRow("Pi 5: V3D 7.1") << pi5 << "V3D 7.1" << Renderer::Default << true << "OpenGL is V3D 7.1";
        QTest::newRow("Pi 5: V3D 7.1 with Mesa's full version")
            << pi5 << "V3D 7.1.7.0" << Renderer::Default << true << "OpenGL is V3D 7.1.7.0";
        QTest::newRow("Pi 3: VC4") << vc4 << "VC4 V3D 2.1" << Renderer::Default << true << "OpenGL is VC4 V3D 2.1";
        QTest::newRow("Mali under Panfrost") << QStringList{"dri/card0", "dri/card1", "dri/renderD128"}
                                             << "Mali-G52 r1 (Panfrost)" << Renderer::Default << true
                                             << "Panfrost";
        // A Mesa older than the board's GPU falls back to its software rasteriser.
        QTest::newRow("Pi 5 with a Mesa that does not know its GPU")
            << pi5 << llvmpipe << Renderer::Software << true << "llvmpipe (LLVM 15.0.6, 128 bits), a software rasteriser";
        // The card is present but OpenGL reports llvmpipe: finding a device only leads to the
        // probe and doesn't itself promise a GPU.
        QTest::newRow("Pi 4 without its GPU's driver (overlay off)")
            << QStringList{"dri/by-path/platform-gpu-card -> ../card0", "dri/card0"} << llvmpipe << Renderer::Software
            << true << "a software rasteriser";
        QTest::newRow("ARM box with a display controller only")
            << displayOnly << "softpipe" << Renderer::Software << true << "softpipe";
        QTest::newRow("Pi with no OpenGL for this session")
            << pi4 << "-" << Renderer::Software << true << "no OpenGL context could be made";
        // "V3D 4.2" would mean Default if it were asked for. Expecting Software and no probe shows
        // that the empty /dev decides first.
        QTest::newRow("no /dev/dri at all") << QStringList{"null", "tty0"} << "V3D 4.2" << Renderer::Software << false
                                            << "no graphics chip (nothing in /dev/dri)";
        QTest::newRow("empty /dev/dri") << QStringList{"dri/"} << "V3D 4.2" << Renderer::Software << false
                                        << "no graphics chip";
        QTest::newRow("PC with Intel graphics") << pc << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"
                                                << Renderer::Default << true << "OpenGL is Mesa Intel";
        QTest::newRow("PC without a graphics chip's driver")
            << QStringList{"dri/card0"} << "llvmpipe (LLVM 15.0.6, 256 bits)" << Renderer::Software << true
            << "a software rasteriser";
    }

    // Unlike decides(), this lets inputsOf() gather the inputs from a made-up /dev, a store and
    // the environment, so the reading and the deciding are tested together.
    void decidesOnTheMachine()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QString, openGl);
        QFETCH(Renderer, expected);
        QFETCH(bool, probes);
        QFETCH(QString, reason);

        QTemporaryDir dev;
        QVERIFY(makeDev(dev, nodes));
        // A new, empty folder, so no preference file is there to decide the row before the devices
        // and OpenGL do.
        QTemporaryDir config;
        auto store = PreferenceStore::open(config.filePath("preferences.json"));
        // Variables inherited from the shell that runs the tests would outrank everything else and
        // make the rows depend on the machine.
        for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
            qunsetenv(name);

        int probed = 0;
        const RendererChoice choice = RendererChoice::decide(RendererChoice::inputsOf(*store, dev.path()), [&] {
            ++probed;
            return openGl == QLatin1String("-") ? std::nullopt : std::optional<QString>(openGl);
        });
        QCOMPARE(choice.renderer(), expected);
        QCOMPARE(probed, probes ? 1 : 0);
        QVERIFY2(choice.reason().contains(reason), qPrintable(choice.reason()));
    }

    void readsTheEnvironmentAndThePreferenceFile()
    {
        QTemporaryDir dir;
        auto store = PreferenceStore::open(dir.filePath("preferences.json"));
        (void)store->setString(RendererChoice::kPreferenceKey, "gpu");
        // Set but empty must count as not set, so that QMLSCENE_DEVICE on the next line supplies
        // the quick backend.
        qputenv("QT_QUICK_BACKEND", "");
        qputenv("QMLSCENE_DEVICE", "software");
        qputenv("QSG_RHI_BACKEND", "vulkan");
        // No /dev path is given, so whether a device is found depends on the machine running the
        // test; that input is not checked below.
        const RendererChoice::Inputs inputs = RendererChoice::inputsOf(*store);
        // Cleared before the first QCOMPARE, because a failing one returns from the function at
        // once and would leave the variables set for the rest of the process.
        qunsetenv("QMLSCENE_DEVICE");
        qunsetenv("QSG_RHI_BACKEND");
        QCOMPARE(inputs.quickBackend, QStringLiteral("software"));
        QCOMPARE(inputs.rhiBackend, QStringLiteral("vulkan"));
        QCOMPARE(inputs.preference, QStringLiteral("gpu"));
        // A second reading, now that both variables are gone, has to see the change: inputsOf()
        // may not keep an earlier answer.
        QCOMPARE(RendererChoice::inputsOf(*store).quickBackend, QString());
    }
};

// A QCoreApplication is enough, since the lambdas replace the OpenGL probe; the test runs on
// machines without a display.
QTEST_GUILESS_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"

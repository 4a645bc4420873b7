// kds-cvd-sim: writes how screenshots look with protanopia, deuteranopia and
// tritanopia (Machado et al. 2009, severity 1.0), for the README's images.
//   kds-cvd-sim [--only protanopia,deuteranopia,tritanopia] SHOT.png...
// Each SHOT.png gives SHOT-protanopia.png and so on beside it.
#include "CvdSimulation.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QTextStream>

// Turns each screenshot named on the command line into one PNG per wanted deficiency, and prints
// the path of each file it writes. The list of deficiencies is checked in full before the first
// image is read, so a bad argument ends the run with exit code 2 and no output files. After that,
// a failure concerns one file only: it is reported and counted, and the rest still get their turn.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulates colour-vision deficiencies on images."));
    parser.addHelpOption();
    QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Deficiencies to write, comma-separated."),
                            QStringLiteral("list"), QStringLiteral("protanopia,deuteranopia,tritanopia"));
    parser.addOption(only);
    parser.addPositionalArgument(QStringLiteral("images"), QStringLiteral("PNG files to convert."));
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    QList<Cvd::Deficiency> wanted;
    for (const QString &name : parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool known = false;
        // The enum value none is passed over, so "normal" is refused like an unknown word. Names
        // are trimmed before comparing, so "protanopia, tritanopia" gives two matches.
        for (Cvd::Deficiency d : Cvd::kAllDeficiencies)
            if (d != Cvd::Deficiency::none && Cvd::nameOf(d) == name.trimmed()) {
                wanted << d;
                known = true;
            }
        if (!known) {
            err << "kds-cvd-sim: unknown deficiency \"" << name << "\"; use protanopia, deuteranopia or tritanopia\n";
            return 2;
        }
    }
    if (parser.positionalArguments().isEmpty()) {
        err << "kds-cvd-sim: no image given\n";
        return 2;
    }
    int failed = 0;
    for (const QString &path : parser.positionalArguments()) {
        const QImage image(path);
        if (image.isNull()) {
            err << "kds-cvd-sim: cannot read " << path << '\n';
            ++failed;
            continue;
        }
        const QFileInfo info(path);
        for (Cvd::Deficiency d : wanted) {
            // Only the last suffix is cut: "img/shot.v2.png" with protanopia becomes
            // "img/shot.v2-protanopia.png".
            const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
                + Cvd::nameOf(d) + QStringLiteral(".png");
            if (!Cvd::simulate(image, d).save(target)) {
                err << "kds-cvd-sim: cannot write " << target << '\n';
                ++failed;
                continue;
            }
            out << target << '\n';
        }
    }
    // One unreadable or unwritable file is enough for exit code 1, even when others were written.
    return failed == 0 ? 0 : 1;
}

// Memory freed between blocks still in use stays with the process until the
// heap is trimmed: a board that shrank after a rush must not keep the pages
// of the cards it dropped.
#include "HeapTrimmer.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

qint64 residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

class TestHeapTrimmer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void givesBackPagesFreedBetweenLiveBlocks()
    {
#if !defined(__GLIBC__)
        QSKIP("only the GNU C library trims");
#endif
        if (residentAnonymousKb() < 0)
            QSKIP("no /proc/self/status here");
        // 24 MB of ticket-sized blocks, then one that stays: the freed blocks
        // lie below it, where the heap never shrinks by itself.
        constexpr int kBlocks = 24'000;
        constexpr size_t kBlockSize = 1000;
        std::vector<char *> blocks;
        blocks.reserve(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char *>(std::malloc(kBlockSize)));
            std::memset(blocks.back(), 1, kBlockSize);
        }
        char *stays = static_cast<char *>(std::malloc(kBlockSize));
        std::memset(stays, 1, kBlockSize);
        for (char *block : blocks)
            std::free(block);

        const qint64 before = residentAnonymousKb();
        QVERIFY(HeapTrimmer::trim());
        const qint64 after = residentAnonymousKb();
        std::free(stays);
        QVERIFY2(before - after > 16'000,
                 qPrintable(QStringLiteral("resident %1 kB before the trim, %2 kB after").arg(before).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestHeapTrimmer)
#include "tst_heap_trimmer.moc"

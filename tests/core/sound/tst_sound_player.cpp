// The real player with the packaged sounds: on a machine without audio, and
// (run by with-null-sink) on a PulseAudio null sink.
#include "core/sound/QtSoundPlayer.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

class TestSoundPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void soundsAreShortMonoWaves_data();
    void soundsAreShortMonoWaves();
    void loadsEverySoundAndWarnsOnceWithoutDevice();
};

void TestSoundPlayer::soundsAreShortMonoWaves_data()
{
    QTest::addColumn<int>("sound");
    QTest::newRow("overdue") << int(AlertSound::overdue);
    QTest::newRow("new ticket") << int(AlertSound::newTicket);
    QTest::newRow("urgent") << int(AlertSound::urgent);
}

void TestSoundPlayer::soundsAreShortMonoWaves()
{
    QFETCH(int, sound);
    Q_INIT_RESOURCE(sounds);
    const QString url = QtSoundPlayer::resourceOf(AlertSound(sound));
    QFile file(QLatin1Char(':') + url.mid(4)); // "qrc:/x" -> ":/x"
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(url));
    const QByteArray wav = file.readAll();
    QVERIFY(wav.size() > 44);
    QCOMPARE(wav.mid(0, 4), QByteArray("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    QCOMPARE(u16(20), quint16(1)); // PCM
    QCOMPARE(u16(22), quint16(1)); // mono
    QCOMPARE(u16(34), quint16(16));
    const double seconds = double(u32(40)) / u32(28) / 2;
    // An alert is over before the next one can come; it never drones.
    QVERIFY2(seconds > 0.02 && seconds < 1.0, qPrintable(QString::number(seconds)));
}

void TestSoundPlayer::loadsEverySoundAndWarnsOnceWithoutDevice()
{
    const bool expectAudio = qEnvironmentVariableIsSet("KDS_EXPECT_AUDIO");
    if (!expectAudio)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alert sounds are off: no audio output")));
    // Anything else Qt or the player might say about sound is a fault here:
    // a machine without sound gets one line.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QtSoundPlayer player;
    const bool noDevice = QMediaDevices::audioOutputs().isEmpty();
    QCOMPARE(noDevice, !expectAudio);
    QCOMPARE(player.isAudible(), !noDevice);
    if (!noDevice)
        QVERIFY(QTest::qWaitFor([&] { return player.isLoaded(); }, 10'000));
    // Playing does nothing on a silent machine and says nothing more.
    for (AlertSound sound : kAllAlertSounds)
        player.play(sound, 0.05);
    QVERIFY(player.isAudible() == !noDevice);
}

QTEST_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"

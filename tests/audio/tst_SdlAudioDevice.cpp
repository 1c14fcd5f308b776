// The SDL backend with SDL's "disk" driver, which writes the mixed samples in
// the device's format (16-bit stereo at 48 kHz, whatever the recording's) to a
// file: silence first, then what was played, then silence while the device
// runs on. What is heard is checked with the driver
// running four times faster than real time; how fast a recording plays, and
// the real sound drivers, only in real time (the "--real-time" run, labelled
// slow in CTest).
#include "audio/RecordingFormat.h"
#include "audio/WaveAudioDevice.h"
#include "support/Checked.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace lexivox::audio;

namespace {

constexpr int kAdpcmBlockAlign = 256;
constexpr int kAdpcmBlockSamples = (kAdpcmBlockAlign - 4) * 2 + 1;

// Interleaved 16-bit samples: a cosine whose loudness rises over the
// recording, so no stretch of it repeats and its first sample is never silent.
QList<qint16> tone(int frames, int channels, int rate)
{
    QList<qint16> samples;
    samples.reserve(frames * channels);
    for (int i = 0; i < frames; ++i) {
        const double amplitude = 2000.0 + 10000.0 * i / frames;
        for (int c = 0; c < channels; ++c) {
            const double hz = 440.0 * (c + 1);
            samples.append(
                static_cast<qint16>(std::lround(amplitude * std::cos(2 * std::numbers::pi * hz * i / rate))));
        }
    }
    return samples;
}

QByteArray littleEndian(const QList<qint16> &samples)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (qint16 s : samples)
        out << s;
    return bytes;
}

QList<qint16> samplesOf(const QByteArray &bytes)
{
    QList<qint16> samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8));
    return samples;
}

// A RIFF wave file: the "fmt " chunk body given, an optional "fact" sample
// count, and the data.
QByteArray waveBytes(const QByteArray &format, const QByteArray &data, int factFrames = -1)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    out << quint32(format.size());
    out.writeRawData(format.constData(), int(format.size()));
    if (factFrames >= 0) {
        out.writeRawData("fact", 4);
        out << quint32(4) << quint32(factFrames);
    }
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));

    QByteArray riff("RIFF");
    QDataStream head(&riff, QIODevice::Append);
    head.setByteOrder(QDataStream::LittleEndian);
    head << quint32(body.size());
    return riff + body;
}

void writeWave(const QString &path, const QByteArray &format, const QByteArray &data, int factFrames = -1)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(waveBytes(format, data, factFrames));
}

// The "fmt " chunk of integer PCM.
QByteArray pcmFormat(int channels, quint32 rate, int bits = 16)
{
    QByteArray format;
    QDataStream out(&format, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int frameBytes = channels * ((bits + 7) / 8);
    out << quint16(1) << quint16(channels) << rate << quint32(rate * frameBytes) << quint16(frameBytes)
        << quint16(bits);
    return format;
}

void writePcmWave(const QString &path, const QList<qint16> &samples, int channels, int rate)
{
    CHECKED(writeWave(path, pcmFormat(channels, quint32(rate)), littleEndian(samples)));
}

// Mono IMA ADPCM in blocks of kAdpcmBlockSamples; the encoder tracks the
// decoder's predictor, so decoding gives the input back within the step size.
void writeImaAdpcmWave(const QString &path, const QList<qint16> &samples, int rate)
{
    static constexpr std::array<int, 89> steps = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr std::array<int, 8> indexShift = {-1, -1, -1, -1, 2, 4, 6, 8};
    QVERIFY(samples.size() % kAdpcmBlockSamples == 0);

    QByteArray data;
    int index = 0;
    for (qsizetype block = 0; block < samples.size(); block += kAdpcmBlockSamples) {
        int predictor = samples[block];
        data.append(char(predictor & 0xff)).append(char((predictor >> 8) & 0xff)).append(char(index)).append('\0');
        quint8 pending = 0;
        for (int i = 1; i < kAdpcmBlockSamples; ++i) {
            const int step = steps[index];
            int diff = samples[block + i] - predictor;
            int code = diff < 0 ? 8 : 0;
            diff = std::abs(diff);
            int delta = step >> 3;
            if (diff >= step) {
                code |= 4;
                diff -= step;
                delta += step;
            }
            if (diff >= step >> 1) {
                code |= 2;
                diff -= step >> 1;
                delta += step >> 1;
            }
            if (diff >= step >> 2) {
                code |= 1;
                delta += step >> 2;
            }
            predictor = std::clamp(predictor + ((code & 8) ? -delta : delta), -32768, 32767);
            index = std::clamp(index + indexShift[code & 7], 0, 88);
            if (i % 2 == 1) {
                pending = quint8(code);
            } else {
                data.append(char(pending | (code << 4)));
            }
        }
    }

    QByteArray format;
    QDataStream out(&format, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0x11) << quint16(1) << quint32(rate) << quint32(rate * kAdpcmBlockAlign / kAdpcmBlockSamples)
        << quint16(kAdpcmBlockAlign) << quint16(4) << quint16(2) << quint16(kAdpcmBlockSamples);
    CHECKED(writeWave(path, format, data, int(samples.size())));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How long the disk driver's output is waited for: it is written in real
// time, and the longest recording the tests wait for lasts two seconds.
constexpr int kOutputWaitMs = 5000;

qsizetype firstSound(const QList<qint16> &samples)
{
    for (qsizetype i = 0; i < samples.size(); ++i)
        if (samples[i] != 0)
            return i;
    return -1;
}

qsizetype lastSound(const QList<qint16> &samples)
{
    for (qsizetype i = samples.size() - 1; i >= 0; --i)
        if (samples[i] != 0)
            return i;
    return -1;
}

// What the output's stretch of sound is: its length in frames and the pitch
// of each of its two channels, from their zero crossings.
struct Heard
{
    qsizetype frames = 0;
    double leftHz = 0;
    double rightHz = 0;
    int leftRightApart = 0; // the largest difference between the two channels
};

Heard heardIn(const QList<qint16> &output)
{
    Heard heard;
    const qsizetype first = firstSound(output);
    if (first < 0)
        return heard;
    const qsizetype from = first - first % kOutputChannels;
    const qsizetype to = lastSound(output) / kOutputChannels * kOutputChannels + kOutputChannels;
    heard.frames = (to - from) / kOutputChannels;
    int crossings[2] = {0, 0};
    for (qsizetype i = from; i < to; i += kOutputChannels) {
        heard.leftRightApart = std::max(heard.leftRightApart, std::abs(output[i] - output[i + 1]));
        if (i + kOutputChannels < to) {
            for (int c = 0; c < 2; ++c)
                crossings[c] += (output[i + c] < 0) != (output[i + kOutputChannels + c] < 0);
        }
    }
    const double seconds = double(heard.frames) / kOutputRate;
    heard.leftHz = crossings[0] / 2.0 / seconds;
    heard.rightHz = crossings[1] / 2.0 / seconds;
    return heard;
}

// A recording already in the output's format, which plays unchanged.
QList<qint16> outputTone(int frames)
{
    return tone(frames, kOutputChannels, kOutputRate);
}

} // namespace

// A fresh output file for every test function: every device brings SDL's
// audio up and down again, and the disk driver reads its file name when a
// device opens.
class DiskOutput : public QObject
{
    Q_OBJECT

protected:
    void freshOutput()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output()));
    }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString output() const { return path(QStringLiteral("output.raw")); }

    // Writes `recording` to a file of the given kind.
    void writeRecording(const QString &file, const QList<qint16> &recording, bool adpcm, int channels, int rate)
    {
        if (adpcm)
            CHECKED(writeImaAdpcmWave(file, recording, rate));
        else
            CHECKED(writePcmWave(file, recording, channels, rate));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

class TestSdlAudioDevice : public DiskOutput
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { freshOutput(); }

    void playsTheRecording_data();
    void playsTheRecording();
    void closeStopsPlayback();
    void playAgainStartsFromTheBeginning();
    void recordingIsReadWholeAtOpen();
    void recordingComesFromTheReader();
    void unplayableFileIsSilent_data();
    void unplayableFileIsSilent();
    void demoRecordingPlays();
};

// The disk driver writes one buffer of 256 frames (5.3 ms at 48 kHz) every
// 2 ms instead of every 5 ms.
void TestSdlAudioDevice::initTestCase()
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIODELAY", "2");
}

void TestSdlAudioDevice::playsTheRecording_data()
{
    QTest::addColumn<bool>("adpcm");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");

    // clang-format off
    QTest::newRow("pcm stereo 48 kHz") << false << 2 << 48000;
    QTest::newRow("pcm mono 16 kHz") << false << 1 << 16000;
    QTest::newRow("pcm stereo 22.05 kHz") << false << 2 << 22050;
    QTest::newRow("pcm mono 8 kHz") << false << 1 << 8000;
    QTest::newRow("pcm mono 96 kHz") << false << 1 << 96000;
    QTest::newRow("ima adpcm mono 16 kHz") << true << 1 << 16000;
    // clang-format on
}

// The output is the recording converted to the output's format: as long, at
// the same pitch (a recording played at the wrong rate would be off in both),
// a mono recording on both channels alike, a stereo one's channels apart
// (the tone's right channel is an octave above its left). A recording in the
// output's format comes out sample for sample.
void TestSdlAudioDevice::playsTheRecording()
{
    QFETCH(bool, adpcm);
    QFETCH(int, channels);
    QFETCH(int, rate);

    const int frames = kAdpcmBlockSamples * 8 * rate / 16000;
    const QList<qint16> recording = tone(adpcm ? kAdpcmBlockSamples * 8 : frames, channels, rate);
    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writeRecording(file, recording, adpcm, channels, rate));
    const double seconds = double(recording.size() / channels) / rate;
    const qsizetype outputFrames = qsizetype(seconds * kOutputRate);

    auto device = createSdlAudioDevice();
    initAudioDevice(*device);
    playAudioFile(*device, file);

    // Played out, and a little more for the converter's tail.
    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() >= start + (outputFrames + kOutputRate / 10) * kOutputChannels;
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const Heard heard = heardIn(played);
    QVERIFY2(heard.frames > 0, "nothing was heard");
    QVERIFY2(std::abs(heard.frames - outputFrames) <= outputFrames / 50 + 64,
             qPrintable(QStringLiteral("%1 frames heard, %2 expected").arg(heard.frames).arg(outputFrames)));
    QVERIFY2(std::abs(heard.leftHz - 440) < 440 * 0.02, qPrintable(QStringLiteral("left at %1 Hz").arg(heard.leftHz)));
    if (channels == 1) {
        QVERIFY2(heard.leftRightApart <= 1, qPrintable(QString::number(heard.leftRightApart)));
    } else {
        QVERIFY2(std::abs(heard.rightHz - 880) < 880 * 0.02,
                 qPrintable(QStringLiteral("right at %1 Hz").arg(heard.rightHz)));
    }
    if (rate == kOutputRate && channels == kOutputChannels) {
        const qsizetype start = firstSound(played);
        QCOMPARE(played.mid(start, recording.size()), recording);
    }
}

void TestSdlAudioDevice::closeStopsPlayback()
{
    const QList<qint16> recording = outputTone(kOutputRate * 4);
    const QString file = path(QStringLiteral("long.wav"));
    CHECKED(writePcmWave(file, recording, kOutputChannels, kOutputRate));

    auto device = createSdlAudioDevice();
    playAudioFile(*device, file);
    QTRY_VERIFY_WITH_TIMEOUT(firstSound(samplesOf(readAll(output()))) >= 0, kOutputWaitMs);
    closeAudioDevice(*device);

    // The output runs on past where the whole recording would have ended, had
    // it gone on.
    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() > start + recording.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const qsizetype start = firstSound(played);
    QVERIFY2(start >= 0, "nothing was heard");
    QVERIFY2(played.size() > start + recording.size(), "the output did not go on past the recording");
    const qsizetype heard = lastSound(played) - start + 1;
    QVERIFY2(heard < recording.size() / 2, qPrintable(QStringLiteral("%1 samples heard").arg(heard)));
    QCOMPARE(played.mid(start, heard), recording.mid(0, heard));

    // Play after Close has nothing left to play: a second more of output, and
    // nothing new in it.
    device->write(Property::Command, QStringLiteral("Play"));
    const qsizetype second = kOutputRate * kOutputChannels;
    QList<qint16> after;
    const auto ranOnASecond = [&] {
        after = samplesOf(readAll(output()));
        return after.size() >= played.size() + second;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ranOnASecond(), kOutputWaitMs);
    QVERIFY(after.size() >= played.size() + second);
    QCOMPARE(lastSound(after), lastSound(played));
}

// A second play of the same word, as after two quick clicks, starts the
// recording over: its opening is heard twice and the second time it plays out.
void TestSdlAudioDevice::playAgainStartsFromTheBeginning()
{
    const QList<qint16> recording = outputTone(kOutputRate * 2);
    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writePcmWave(file, recording, kOutputChannels, kOutputRate));
    const QByteArray recorded = littleEndian(recording);
    const QByteArray opening = recorded.left(256);

    auto device = createSdlAudioDevice();
    playAudioFile(*device, file);
    QTRY_VERIFY_WITH_TIMEOUT(firstSound(samplesOf(readAll(output()))) >= 0, kOutputWaitMs);
    playAudioFile(*device, file);

    QByteArray played;
    qsizetype second = -1;
    const auto playedAgain = [&] {
        played = littleEndian(samplesOf(readAll(output())));
        second = played.indexOf(opening, played.indexOf(opening) + 1);
        return second >= 0 && played.size() >= second + recorded.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedAgain(), kOutputWaitMs);
    const qsizetype first = played.indexOf(opening);
    QVERIFY(first >= 0);
    QVERIFY2(second > first, "the recording did not start again");
    QVERIFY(second - first < recorded.size());
    QCOMPARE(played.mid(second, recorded.size()), recorded);
}

// The recording is loaded whole at "Open": once "Play" returns, the file is not
// held and can be rewritten, as the scrambler does, without changing what plays.
void TestSdlAudioDevice::recordingIsReadWholeAtOpen()
{
    const QList<qint16> recording = outputTone(kOutputRate / 2);
    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writePcmWave(file, recording, kOutputChannels, kOutputRate));

    auto device = createSdlAudioDevice();
    playAudioFile(*device, file);

#ifdef Q_OS_LINUX
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        QVERIFY2(fd.symLinkTarget() != target, "the recording is still open");
#endif
    {
        QFile rewrite(file);
        QVERIFY(rewrite.open(QIODevice::ReadWrite));
        QVERIFY(rewrite.seek(44));
        rewrite.write(QByteArray(int(recording.size()) * 2, '\x55'));
    }

    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() >= start + recording.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const qsizetype start = firstSound(played);
    QVERIFY(start >= 0);
    QCOMPARE(played.mid(start, recording.size()), recording);
}

void TestSdlAudioDevice::recordingComesFromTheReader()
{
    // The program reads a library's recordings itself (through the folder's
    // handle, made clear in memory): the device plays what its reader gives
    // for the file name and never opens it as a path; here it names no file.
    const QList<qint16> recording = outputTone(6000);
    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writePcmWave(file, recording, kOutputChannels, kOutputRate));
    const QByteArray bytes = readAll(file);
    QVERIFY(QFile::remove(file));
    const QString asked = path(QStringLiteral("nowhere/word.wav"));
    QStringList reads;
    auto device = createSdlAudioDevice([&](const QVariant &name) -> std::optional<QByteArray> {
        reads.append(name.toString());
        return bytes;
    });
    initAudioDevice(*device);
    playAudioFile(*device, asked);
    QCOMPARE(reads, QStringList{asked});
    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() >= start + recording.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const qsizetype start = firstSound(played);
    QVERIFY2(start >= 0, "nothing was heard");
    QCOMPARE(played.mid(start, recording.size()), recording);
}

void TestSdlAudioDevice::unplayableFileIsSilent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("missing") << QStringLiteral("missing.wav") << QByteArray();
    QTest::newRow("empty name") << QString() << QByteArray();
    QTest::newRow("a folder") << QStringLiteral(".") << QByteArray();
    QTest::newRow("empty file") << QStringLiteral("empty.wav") << QByteArray("");
    QTest::newRow("a picture") << QStringLiteral("picture.wav") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
    QTest::newRow("text") << QStringLiteral("notes.wav") << QByteArray("apple\tpingguo\n");
    QTest::newRow("riff of another kind") << QStringLiteral("avi.wav") << QByteArray("RIFF\x04\0\0\0AVI ", 12);
    // Formats no sound card plays: decodable, but never played. An output
    // device opened at 1 Hz would sleep for minutes between its buffers.
    const QByteArray loud = littleEndian(QList<qint16>(8000, 12000));
    QTest::newRow("1 Hz") << QStringLiteral("1hz.wav") << waveBytes(pcmFormat(1, 1), loud);
    QTest::newRow("3999 Hz") << QStringLiteral("slow.wav") << waveBytes(pcmFormat(1, 3999), loud);
    QTest::newRow("400 kHz") << QStringLiteral("fast.wav") << waveBytes(pcmFormat(1, 400000), loud);
    QTest::newRow("no channels") << QStringLiteral("none.wav") << waveBytes(pcmFormat(0, 16000), loud);
    QTest::newRow("no bits") << QStringLiteral("nobits.wav") << waveBytes(pcmFormat(1, 16000, 0), loud);
}

// Nothing is heard, nothing breaks, and the next good recording plays.
void TestSdlAudioDevice::unplayableFileIsSilent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    const QString bad = name.isEmpty() ? QString() : path(name);
    if (!content.isNull()) {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QList<qint16> recording = outputTone(4000);
    const QString good = path(QStringLiteral("good.wav"));
    CHECKED(writePcmWave(good, recording, kOutputChannels, kOutputRate));

    auto device = createSdlAudioDevice();
    initAudioDevice(*device);
    playAudioFile(*device, bad);
    // An output the bad file may have opened runs on for as long as the good
    // recording lasts, silent; without an output there is nothing to hear.
    if (QFileInfo::exists(output()))
        QTRY_VERIFY_WITH_TIMEOUT(samplesOf(readAll(output())).size() >= recording.size(), kOutputWaitMs);
    QCOMPARE(firstSound(samplesOf(readAll(output()))), -1);
    device->write(Property::Command, QStringLiteral("Play"));
    closeAudioDevice(*device);

    playAudioFile(*device, good);
    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() >= start + recording.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const qsizetype start = firstSound(played);
    QVERIFY2(start >= 0, "the good recording was not heard");
    QCOMPARE(played.mid(start, recording.size()), recording);
}

// One of the demo library's recordings, made by other tools than this test
// (espeak-ng, then IMA ADPCM by sox): it is heard for about its 0.6 seconds.
void TestSdlAudioDevice::demoRecordingPlays()
{
    const QString file = QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/recordings/dog.wav");
    QVERIFY(QFileInfo::exists(file));
    const std::optional<RecordingFormat> format = readRecordingFormat(readAll(file));
    QVERIFY(format);
    const qsizetype frames = 9595 * kOutputRate / format->sampleRate;

    auto device = createSdlAudioDevice();
    playAudioFile(*device, file);
    QList<qint16> played;
    const auto playedToTheEnd = [&] {
        played = samplesOf(readAll(output()));
        const qsizetype start = firstSound(played);
        return start >= 0 && played.size() >= start + (frames + 4096) * kOutputChannels;
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedToTheEnd(), kOutputWaitMs);
    const qsizetype heard = heardIn(played).frames;
    QVERIFY2(firstSound(played) >= 0, "nothing was heard");
    QVERIFY2(heard > frames / 2 && heard <= frames + 64, qPrintable(QStringLiteral("%1 frames heard").arg(heard)));
}

// What only real time shows: the speed a recording plays at, and the real
// sound drivers.
class TestSdlAudioRealTime : public DiskOutput
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { freshOutput(); }

    void outputRunsInRealTime_data();
    void outputRunsInRealTime();
    void endsAtOnce_data();
    void endsAtOnce();
    void noSoundOutputIsSilent();
};

void TestSdlAudioRealTime::initTestCase()
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qunsetenv("SDL_DISKAUDIODELAY");
}

void TestSdlAudioRealTime::outputRunsInRealTime_data()
{
    QTest::addColumn<bool>("adpcm");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");

    // clang-format off
    QTest::newRow("pcm mono 16 kHz") << false << 1 << 16000;
    QTest::newRow("pcm stereo 22.05 kHz") << false << 2 << 22050;
    QTest::newRow("ima adpcm mono 16 kHz") << true << 1 << 16000;
    // clang-format on
}

// The output runs at its own format's byte rate whatever the recording's
// (that the recording keeps its speed in it, the pitch shows: see
// playsTheRecording). The disk driver keeps real time by sleeping after each
// buffer, so load only ever slows it down; the fastest stretch of 0.3 s in
// 3 s shows its rate, within a few per cent.
void TestSdlAudioRealTime::outputRunsInRealTime()
{
    QFETCH(bool, adpcm);
    QFETCH(int, channels);
    QFETCH(int, rate);

    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writeRecording(file, tone(kAdpcmBlockSamples * 8, channels, rate), adpcm, channels, rate));
    auto device = createSdlAudioDevice();
    initAudioDevice(*device);
    playAudioFile(*device, file);
    QTRY_VERIFY_WITH_TIMEOUT(firstSound(samplesOf(readAll(output()))) >= 0, kOutputWaitMs);

    // The moments the output grew, and its size then.
    struct Growth
    {
        qint64 nanoseconds;
        qint64 size;
    };
    QList<Growth> growth;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        const qint64 size = QFileInfo(output()).size();
        if (growth.isEmpty() || size != growth.last().size)
            growth.append({clock.nsecsElapsed(), size});
        QTest::qSleep(1);
    }
    double fastest = 0;
    for (qsizetype from = 0; from < growth.size(); ++from) {
        for (qsizetype to = from + 1; to < growth.size(); ++to) {
            const qint64 span = growth[to].nanoseconds - growth[from].nanoseconds;
            if (span >= 300'000'000) {
                fastest = std::max(fastest, (growth[to].size - growth[from].size) * 1e9 / span);
                break;
            }
        }
    }
    const double speed = fastest / (kOutputRate * kOutputChannels * 2);
    QVERIFY2(speed > 0.8 && speed < 1.15, qPrintable(QStringLiteral("played at %1 times the speed").arg(speed)));
}

void TestSdlAudioRealTime::endsAtOnce_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("closeFirst");

    // clang-format off
    QTest::newRow("while speaking") << 16000 << false;
    QTest::newRow("after close") << 16000 << true;
    QTest::newRow("1 Hz recording") << 1 << false;
    QTest::newRow("4 kHz recording") << 4000 << false;
    // clang-format on
}

// The device goes within a few of its 5 ms buffers, whatever it played:
// its output never runs at a recording's own rate (at 1 Hz one buffer would
// take minutes), and SDL's thread sleeps one short buffer at most.
void TestSdlAudioRealTime::endsAtOnce()
{
    QFETCH(int, rate);
    QFETCH(bool, closeFirst);

    const QString file = path(QStringLiteral("word.wav"));
    CHECKED(writePcmWave(file, tone(std::max(rate, 4000) * 2, 1, std::max(rate, 1)), 1, rate));
    auto device = createSdlAudioDevice();
    initAudioDevice(*device);
    playAudioFile(*device, file);
    QTest::qWait(100);
    if (closeFirst)
        closeAudioDevice(*device);
    QElapsedTimer clock;
    clock.start();
    device.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms to end").arg(clock.elapsed())));
}

// Without a usable sound output the device gives no sound and prints nothing.
// The ALSA driver on a machine without a sound card is the case that used to
// print; the recording is silence, so a machine with one hears nothing either.
void TestSdlAudioRealTime::noSoundOutputIsSilent()
{
#ifndef Q_OS_UNIX
    QSKIP("stderr is captured through POSIX descriptors");
#else
    const QString file = path(QStringLiteral("silence.wav"));
    CHECKED(writePcmWave(file, QList<qint16>(1600, 0), 1, 16000));
    const QString captured = path(QStringLiteral("stderr.txt"));

    for (const char *driver : {"alsa", "no-such-driver"}) {
        qputenv("SDL_AUDIODRIVER", driver);
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        const int sink = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && sink >= 0);
        dup2(sink, STDERR_FILENO);
        {
            auto device = createSdlAudioDevice();
            initAudioDevice(*device);
            playAudioFile(*device, file);
            // As long as the recording lasts, for a sound card's driver to
            // complain while it plays.
            QTest::qWait(100);
            closeAudioDevice(*device);
        }
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(sink);
        QCOMPARE(QString::fromLocal8Bit(readAll(captured)), QString());
    }
    qputenv("SDL_AUDIODRIVER", "disk");
#endif
}

// "--real-time" as the first argument runs the real-time cases instead.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (argc >= 2 && qstrcmp(argv[1], "--real-time") == 0) {
        argv[1] = argv[0];
        TestSdlAudioRealTime test;
        return QTest::qExec(&test, argc - 1, argv + 1);
    }
    TestSdlAudioDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SdlAudioDevice.moc"

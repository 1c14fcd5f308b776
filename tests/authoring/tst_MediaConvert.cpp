// Pictures and recordings as teachers have them, made at test time with
// ImageMagick, sox, lame, flac and oggenc, and what the build makes of them:
// pictures decoded again and compared in size, orientation and colour,
// recordings played through SDL's disk driver and compared in length.
#include "audio/RecordingFormat.h"
#include "audio/WaveAudioDevice.h"
#include "authoring/MediaConvert.h"
#include "authoring/Speech.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"

#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace lexivox;
using namespace lexivox::authoring;

namespace {

using testsupport::readBytes;
using testsupport::runTool;
using testsupport::writeBytes;

QImage decode(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Without this the reader returns the pixels as stored: turned.jpg would come out as 320x200
    // instead of the 200x320 that a viewer shows.
    reader.setAutoTransform(true);
    // The reader was given neither a file name nor a format, so this is what it recognised from
    // the bytes themselves.
    if (format)
        *format = reader.format();
    return reader.read();
}

// A JPEG (from Qt) with an EXIF block that says "turn 90 degrees clockwise to
// show" (orientation 6), as a phone held upright writes it.
QByteArray jpegTurnedRight(const QImage &stored)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // The length is passed explicitly because the block contains zero bytes; as a plain C string
    // it would end at the first of them.
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "II\x2A\x00\x08\x00\x00\x00"
                          "\x01\x00"
                          "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    // The first two bytes are the JPEG start marker, and the EXIF block goes directly behind it.
    // The picture data stays as Qt wrote it, so only a reader that honours the orientation shows
    // it turned.
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// JPEG is lossy, so colours are compared per channel with some slack: 231 passes for an expected
// 255, 230 does not. Alpha is ignored.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Reads 16-bit little-endian samples whatever the byte order of the host. An odd last byte is
// dropped: 5 bytes give 2 samples.
QList<qint16> samplesOf(const QByteArray &raw)
{
    QList<qint16> samples(raw.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return samples;
}

// What waveFormat() finds in a WAV header. A field stays 0 when its chunk is absent.
struct WaveFormat
{
    int formatTag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataBytes = 0;
};

// Walks the chunks instead of reading fixed file positions, because other chunks may stand before
// "fmt " or "data". It expects a well-formed WAV with a complete "fmt " chunk and checks neither
// the RIFF nor the WAVE mark.
WaveFormat waveFormat(const QByteArray &wave)
{
    WaveFormat format;
    // The first 12 bytes are the RIFF header. Each chunk then opens with a 4-byte id and a 4-byte
    // size, so 8 bytes must be left to read another one.
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const QByteArray id = wave.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        if (id == "fmt ") {
            format.formatTag = qFromLittleEndian<quint16>(wave.constData() + at + 8);
            format.channels = qFromLittleEndian<quint16>(wave.constData() + at + 10);
            format.rate = int(qFromLittleEndian<quint32>(wave.constData() + at + 12));
            format.bits = qFromLittleEndian<quint16>(wave.constData() + at + 22);
        } else if (id == "data") {
            // This is the length the header claims, not a count of the bytes that follow.
            format.dataBytes = size;
        }
        // Chunks are padded to an even length and the size leaves the padding out: 5 bytes of data
        // move on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return format;
}

// A recording played through the program's audio device on SDL's disk
// driver, which writes its output in real time: 16-bit stereo at the output's
// own rate, whatever the recording's.
class Listening
{
public:
    Listening(const QByteArray &wave, int rate, int channels)
    {
        const QString file = m_dir.filePath(QStringLiteral("word.wav"));
        m_output = m_dir.filePath(QStringLiteral("out.raw"));
        if (!writeBytes(file, wave))
            return;
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_output));
        m_device = audio::createSdlAudioDevice();
        audio::initAudioDevice(*m_device);
        audio::playAudioFile(*m_device, file);
        const WaveFormat format = waveFormat(wave);
        const double recordingSeconds = double(format.dataBytes) / (format.bits / 8) / channels / rate;
        m_expectedBytes = qint64((recordingSeconds + 1) * double(kOutputSamplesPerSecond) * 2);
    }

    // The output holds the whole recording and a second of silence after it.
    bool heardToTheEnd() const { return m_device && QFileInfo(m_output).size() >= m_expectedBytes; }

    // Stops the device; the seconds from the first to the last sound heard.
    double heardSeconds()
    {
        if (m_device)
            audio::closeAudioDevice(*m_device);
        m_device.reset();
        const QList<qint16> samples = samplesOf(readBytes(m_output));
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            if (std::abs(samples[i]) > 64) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0)
            return 0;
        return double(last - first + 1) / double(kOutputSamplesPerSecond);
    }

private:
    static constexpr qint64 kOutputSamplesPerSecond = audio::kOutputRate * audio::kOutputChannels;

    QTemporaryDir m_dir;
    QString m_output;
    std::unique_ptr<audio::WaveAudioDevice> m_device;
    qint64 m_expectedBytes = 0;
};

} // namespace

class TestMediaConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
    void recordings_data();
    void recordings();
    void spokenRecordingPlays();
    void buildConvertsAndSpeaks();
    void commandLine();

private:
    QString make(const QString &name) const { return m_dir.filePath(name); }

    // Holds the generated sources for the whole run and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestMediaConvert::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Made once: a second of 440 Hz, and pictures in the formats teachers have.
    QCOMPARE(testsupport::makeTones(m_dir.path()), QString());
    const QString tone = make(QStringLiteral("tone.wav"));
    QCOMPARE(runTool(QStringLiteral("sox"),
                     {tone, QStringLiteral("-e"), QStringLiteral("gsm-full-rate"), make(QStringLiteral("gsm.wav"))}),
             QString());
    QCOMPARE(runTool(QStringLiteral("sox"),
                     {tone, QStringLiteral("-e"), QStringLiteral("u-law"), make(QStringLiteral("ulaw.wav"))}),
             QString());

    // 320x200: left half red, right half half-transparent blue.
    QCOMPARE(runTool(QStringLiteral("convert"),
                     {QStringLiteral("-size"), QStringLiteral("160x200"), QStringLiteral("xc:red"),
                      QStringLiteral("-size"), QStringLiteral("160x200"), QStringLiteral("xc:rgba(0,0,255,0.5)"),
                      QStringLiteral("+append"), make(QStringLiteral("alpha.png"))}),
             QString());
    for (const char *format : {"webp", "bmp", "gif"}) {
        QCOMPARE(runTool(QStringLiteral("convert"),
                         {QStringLiteral("-size"), QStringLiteral("160x200"), QStringLiteral("xc:red"),
                          QStringLiteral("-size"), QStringLiteral("160x200"), QStringLiteral("xc:blue"),
                          QStringLiteral("+append"), QStringLiteral("-quality"), QStringLiteral("100"),
                          make(QStringLiteral("halves.") + QLatin1String(format))}),
                 QString());
    }
    QCOMPARE(runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("2400x1200"),
                                                 QStringLiteral("xc:green"), make(QStringLiteral("large.png"))}),
             QString());
    QVERIFY(writeBytes(make(QStringLiteral("turned.jpg")), jpegTurnedRight(testsupport::halves(320, 200))));
    QVERIFY(writeBytes(make(QStringLiteral("turned-large.jpg")), jpegTurnedRight(testsupport::halves(2400, 1200))));
}

// The expected colours are those of the picture as shown. In the turned files red lies on top and
// blue below, in the others red lies left and blue right; a point in the upper left and one in the
// lower right quarter fit both layouts.
void TestMediaConvert::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("shrink");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QSize>("size");   // as shown, after the orientation
    QTest::addColumn<QRgb>("leftTop"); // a point in the upper left quarter, as shown
    QTest::addColumn<QRgb>("rightBottom");

    const QSize sharp = sharpPictureSize();
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    // ImageMagick's "green" is the half-bright 0,128,0, not the full 0,255,0, which would be far
    // outside the tolerance of near().
    const QRgb green = qRgb(0, 128, 0);
    const int copied = int(MediaOutcome::Copied);
    const int converted = int(MediaOutcome::Converted);
    // clang-format off
    QTest::newRow("JPEG copied, EXIF kept")      << "turned.jpg"       << false << copied    << QSize(200, 320) << red  << blue;
    // Shown upright, the picture is twice as high as wide, so the height sets the limit: it
    // becomes the full sharp height and the width half of that. Scaling by the stored sides,
    // before turning, would give another size.
    QTest::newRow("JPEG shrunk, turned")         << "turned-large.jpg" << true  << converted
                                                 << QSize(sharp.height() / 2, sharp.height()) << red << blue;
    // Without shrinking, even a large JPEG passes through byte for byte, while the large PNG below
    // keeps its size but still has to become a JPEG.
    QTest::newRow("JPEG large, not shrunk")      << "turned-large.jpg" << false << copied    << QSize(1200, 2400) << red << blue;
    // JPEG has no transparency, so half-transparent blue is mixed with white: red and green become
    // about 0.5 * 255 = 127, blue stays 255. On a black ground the point would be a dark blue and
    // the row would fail.
    QTest::newRow("PNG, transparency on white")  << "alpha.png"        << false << converted << QSize(320, 200) << red  << qRgb(127, 127, 255);
    QTest::newRow("WebP")                        << "halves.webp"      << false << converted << QSize(320, 200) << red  << blue;
    QTest::newRow("BMP")                         << "halves.bmp"       << false << converted << QSize(320, 200) << red  << blue;
    QTest::newRow("GIF")                         << "halves.gif"       << false << converted << QSize(320, 200) << red  << blue;
    // This picture is twice as wide as high, so here the width sets the limit and the height
    // follows as half of it.
    QTest::newRow("PNG shrunk")                  << "large.png"        << true  << converted << QSize(sharp.width(), sharp.width() / 2) << green << green;
    QTest::newRow("PNG large, not shrunk")       << "large.png"        << false << converted << QSize(2400, 1200) << green << green;
    // clang-format on
}

void TestMediaConvert::pictures()
{
    QFETCH(QString, file);
    QFETCH(bool, shrink);
    QFETCH(int, outcome);
    QFETCH(QSize, size);
    QFETCH(QRgb, leftTop);
    QFETCH(QRgb, rightBottom);

    const QByteArray source = readBytes(make(file));
    QVERIFY(!source.isEmpty());
    const PreparedMedia prepared = preparePicture(source, shrink);
    QCOMPARE(int(prepared.outcome), outcome);
    if (prepared.outcome == MediaOutcome::Copied)
        QCOMPARE(prepared.bytes, source);
    QVERIFY(prepared.bytes.startsWith("\xFF\xD8\xFF"));

    // Shown as the program reads it: orientation applied.
    QByteArray format;
    const QImage shown = decode(prepared.bytes, &format);
    QCOMPARE(format, QByteArray("jpeg"));
    QCOMPARE(shown.size(), size);
    const QRgb first = shown.pixel(shown.width() / 4, shown.height() / 4);
    const QRgb last = shown.pixel(shown.width() * 3 / 4, shown.height() * 3 / 4);
    QVERIFY2(near(first, leftTop), qPrintable(QStringLiteral("upper left is %1").arg(first, 8, 16)));
    QVERIFY2(near(last, rightBottom), qPrintable(QStringLiteral("lower right is %1").arg(last, 8, 16)));
}

// For converted files, rate and channels are both what the new WAV header must say and what the
// playback is measured with. They equal those of the source, so a conversion that resamples or
// mixes down fails.
void TestMediaConvert::recordings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");   // as long as the source; 0: not played
    QTest::addColumn<double>("tolerance"); // MP3 adds the encoder's padding

    const int copied = int(MediaOutcome::Copied);
    const int converted = int(MediaOutcome::Converted);
    // clang-format off
    QTest::newRow("PCM WAV copied")     << "tone.wav"  << copied    << 22050 << 1 << 1.0 << 0.02;
    // A WAV need not be 16-bit PCM to be copied; u-law passes unchanged, whereas GSM in the same
    // container is converted.
    QTest::newRow("u-law WAV copied")   << "ulaw.wav"  << copied    << 22050 << 1 << 1.0 << 0.02;
    QTest::newRow("GSM WAV converted")  << "gsm.wav"   << converted << 22050 << 1 << 1.0 << 0.03;
    QTest::newRow("MP3 stereo 44.1 kHz") << "tone.mp3" << converted << 44100 << 2 << 1.0 << 0.1;
    QTest::newRow("FLAC")               << "tone.flac" << converted << 22050 << 1 << 1.0 << 0.02;
    QTest::newRow("Ogg Vorbis")         << "tone.ogg"  << converted << 22050 << 1 << 1.0 << 0.03;
    // clang-format on
    QTest::newRow("M4A refused") << "phone.m4a" << int(MediaOutcome::Refused) << 0 << 0 << 0.0 << 0.0;
    // The zeros are placeholders: recordings() returns for refused and unusable sources before it
    // looks at rate, channels or length.
    QTest::newRow("broken MP3") << "broken.mp3" << int(MediaOutcome::Unusable) << 0 << 0 << 0.0 << 0.0;
}

void TestMediaConvert::recordings()
{
    QFETCH(QString, file);
    QFETCH(int, outcome);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    QFETCH(double, tolerance);

    QByteArray source = readBytes(make(file));
    if (file == QLatin1String("phone.m4a")) // the head of an MPEG-4 audio file; libsndfile reads none
        source = QByteArray("\x00\x00\x00\x20"
                            "ftypM4A \x00\x00\x00\x00"
                            "M4A mp42isom",
                            28) +
                 QByteArray(4000, '\x55');
    if (file == QLatin1String("broken.mp3"))
        source = QByteArray(3000, 'x');
    const QString suffix = QFileInfo(file).suffix();
    const PreparedMedia prepared = prepareRecording(source, suffix);
    QCOMPARE(int(prepared.outcome), outcome);
    if (prepared.outcome == MediaOutcome::Refused) {
        QVERIFY2(prepared.detail.contains(QLatin1String("M4A")), qPrintable(prepared.detail));
        return;
    }
    if (prepared.outcome == MediaOutcome::Unusable) {
        QVERIFY(prepared.bytes.isEmpty()); // not a WAV: nothing to copy
        return;
    }
    if (prepared.outcome == MediaOutcome::Copied) {
        QCOMPARE(prepared.bytes, source);
    } else {
        const WaveFormat format = waveFormat(prepared.bytes);
        QCOMPARE(format.formatTag, 1);
        QCOMPARE(format.bits, 16);
        QCOMPARE(format.rate, rate);
        QCOMPARE(format.channels, channels);
    }
    QCOMPARE(audio::canLoadRecording(prepared.bytes), std::optional<bool>(true));
    Listening listening(prepared.bytes, rate, channels);
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardToTheEnd(), 20000);
    const double heard = listening.heardSeconds();
    QVERIFY2(std::abs(heard - seconds) <= tolerance, qPrintable(QStringLiteral("heard %1 s").arg(heard)));
}

void TestMediaConvert::spokenRecordingPlays()
{
    const auto wave = speakText(QStringLiteral("elephant"));
    QVERIFY2(wave.ok(), wave.ok() ? "" : qPrintable(wave.error().message));
    const WaveFormat format = waveFormat(wave.value());
    QCOMPARE(format.bits, 16);
    QCOMPARE(format.channels, 1);
    Listening listening(wave.value(), format.rate, 1);
    QTRY_VERIFY_WITH_TIMEOUT(listening.heardToTheEnd(), 20000);
    const double heard = listening.heardSeconds();
    QVERIFY2(heard > 0.3 && heard < 3.0, qPrintable(QStringLiteral("heard %1 s").arg(heard)));
}

// The build takes every format by the word's name, converts on the way in,
// speaks what has no recording and leaves the source as it was.
void TestMediaConvert::buildConvertsAndSpeaks()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString library = dir.filePath(QStringLiteral("library"));
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("words.csv")),
                      "book;unit;english;chinese\nG3;U1;apple;苹果\nG3;U1;pear;梨\nG3;U1;cat;猫\nG3;U1;小猫;小猫\n"));
    const QString png = QDir(source).filePath(QStringLiteral("pictures/Apple.PNG"));
    const QString jpeg = QDir(source).filePath(QStringLiteral("pictures/pear.jpeg"));
    const QString mp3 = QDir(source).filePath(QStringLiteral("recordings/apple.mp3"));
    QVERIFY(writeBytes(png, readBytes(make(QStringLiteral("alpha.png")))));
    QVERIFY(writeBytes(jpeg, readBytes(make(QStringLiteral("turned.jpg")))));
    QVERIFY(writeBytes(mp3, readBytes(make(QStringLiteral("tone.mp3")))));
    const QByteArray pngBefore = readBytes(png);

    tools::LibraryBuilder builder(source);
    builder.setSpeakMissing(true);
    const auto error = builder.build(library);
    QVERIFY2(!error, error ? qPrintable(error->message) : "");
    QCOMPARE(builder.summary().pictures, 2);
    QCOMPARE(builder.summary().recordings, 3);
    QCOMPARE(builder.summary().spoken, (QStringList{QStringLiteral("pear"), QStringLiteral("cat")}));
    QVERIFY2(builder.summary().wordList.startsWith(QStringLiteral("words.csv read as UTF-8")) &&
                 builder.summary().wordList.contains(QStringLiteral("separated by semicolons")),
             qPrintable(builder.summary().wordList));
    QCOMPARE(builder.summary().converted.size(), 2); // the PNG and the MP3; the JPEG is copied
    // The English voice is not given Chinese characters to say.
    QCOMPARE(builder.summary().report.countKind(QStringLiteral("no-recording")), 1); // 小猫
    QCOMPARE(builder.summary().report.countKind(QStringLiteral("no-picture")), 2);   // cat, 小猫
    QCOMPARE(readBytes(png), pngBefore);

    const auto clear = [](QByteArray bytes) {
        for (int i = 0; i < std::min<int>(int(bytes.size()), scrambler::kScrambledHeadLength); ++i)
            bytes[i] = char(scrambler::reverseBits(std::uint8_t(bytes[i])));
        return bytes;
    };
    const scrambler::LibraryFiles files(library);
    QCOMPARE(clear(readBytes(files.findWordPicture(QStringLiteral("pear")))), readBytes(jpeg));
    QCOMPARE(decode(clear(readBytes(files.findWordPicture(QStringLiteral("apple"))))).size(), QSize(320, 200));
    for (const char *word : {"apple", "pear", "cat"}) {
        const QByteArray wave = clear(readBytes(files.findWordVoice(QString::fromLatin1(word))));
        QCOMPARE(audio::canLoadRecording(wave), std::optional<bool>(true));
    }
}

// The options through the real tool: a GBK list from a Chinese spreadsheet,
// a picture to shrink, and the word sheet of what was built.
void TestMediaConvert::commandLine()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString library = dir.filePath(QStringLiteral("library"));
    QStringEncoder gbk("GB18030");
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("words.csv")),
                      gbk.encode(QStringLiteral("book;unit;english;chinese\r\n三年级;第一课;grass;草地\r\n"))));
    QVERIFY(writeBytes(QDir(source).filePath(QStringLiteral("pictures/grass.png")),
                      readBytes(make(QStringLiteral("large.png")))));

    const auto tool = [](const QStringList &arguments, QString *out, QString *err) {
        QProcess process;
        process.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"), arguments);
        process.waitForFinished(120000);
        *out = QString::fromUtf8(process.readAllStandardOutput());
        *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString out;
    QString err;
    QCOMPARE(tool({QStringLiteral("build"), source, library, QStringLiteral("--encoding"), QStringLiteral("gbk"),
                   QStringLiteral("--shrink-pictures")},
                  &out, &err),
             0);
    QVERIFY2(
        out.contains(QString::fromUtf8("words.csv read as GBK (简体中文 Windows), as --encoding says; separated by "
                                       "semicolons")),
        qPrintable(out));
    const QSize sharp = sharpPictureSize();
    QVERIFY2(out.contains(QStringLiteral("PNG 2400x1200 shrunk to %1x%2").arg(sharp.width()).arg(sharp.width() / 2)),
             qPrintable(out));
    QVERIFY2(!err.contains(u'\r'), qPrintable(err)); // no progress line when stderr is not a terminal

    QCOMPARE(tool({QStringLiteral("build"), source, library, QStringLiteral("--encoding=latin1")}, &out, &err), 2);
    QVERIFY2(err.contains(QStringLiteral("unknown encoding latin1")), qPrintable(err));

    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QCOMPARE(tool({QStringLiteral("sheet"), library, pdf, QStringLiteral("--unit"), QStringLiteral("1")}, &out, &err),
             2);
    QVERIFY2(err.contains(QStringLiteral("--unit needs --book")), qPrintable(err));
    QCOMPARE(tool({QStringLiteral("sheet"), library, pdf, QStringLiteral("--book"), QStringLiteral("1")}, &out, &err),
             0);
    QVERIFY2(out.contains(QStringLiteral("1 pages")), qPrintable(out));
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

QTEST_MAIN(TestMediaConvert)
#include "tst_MediaConvert.moc"

#include "BigLibrary.h"

#include "jet/Jet4Writer.h"
#include "scrambler/LibraryFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

namespace lexivox::bench {

namespace {

using jet::ColumnSpec;
using jet::TableSpec;
using jet::WriteType;

const char *const kSyllables[] = {"ba",  "ce",  "di",  "fo",  "gu",  "ha",  "je",  "ki",  "lo",  "mu", "na",
                                  "pe",  "qi",  "ro",  "su",  "ta",  "ve",  "wi",  "xo",  "yu",  "za", "bre",
                                  "cla", "dro", "fla", "gri", "plo", "scu", "tre", "vin", "mon", "sel"};
constexpr int kSyllableCount = static_cast<int>(std::size(kSyllables));

// A pronounceable word for every number: its digits in base 32, one syllable
// each, so that different numbers give different words.
QString pseudoWord(int number)
{
    QString word;
    do {
        word.prepend(QLatin1StringView(kSyllables[number % kSyllableCount]));
        number /= kSyllableCount;
    } while (number > 0);
    return word;
}

QString chineseFor(int number)
{
    // Two to four characters from the common block, spread by the number.
    QString text;
    const int length = 2 + number % 3;
    quint32 value = static_cast<quint32>(number) * 2654435761u;
    for (int i = 0; i < length; ++i) {
        text.append(QChar(static_cast<char16_t>(0x4E00 + value % 0x5000)));
        value = value * 1103515245u + 12345u;
    }
    return text;
}

ColumnSpec integer(const QString &name)
{
    return {name, WriteType::Integer, 0};
}

ColumnSpec text(const QString &name, int maxLength)
{
    return {name, WriteType::Text, maxLength};
}

// A picture that compresses like a photograph: soft gradients, a few shapes and
// some grain, so that decoding costs what a real picture costs.
QByteArray photoLikeJpeg(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(kPictureSize, QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const int r0 = random.bounded(256), g0 = random.bounded(256), b0 = random.bounded(256);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = random.bounded(24) - 12;
            const int r = std::clamp(r0 + 120 * x / w - 60 + grain, 0, 255);
            const int g = std::clamp(g0 + 120 * y / h - 60 + grain, 0, 255);
            const int b = std::clamp(b0 + 60 * (x + y) / (w + h) - 30 + grain, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 12; ++i) {
            painter.setBrush(QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256), 160));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(random.bounded(w), random.bounded(h)), 20 + random.bounded(120),
                                20 + random.bounded(120));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image))
        return {};
    return bytes;
}

// One second of 22.05 kHz 16-bit mono PCM: a tone that fades out.
QByteArray recordingWav(quint32 seed)
{
    constexpr int kRate = 22050;
    const int samples = kRate * kRecordingMilliseconds / 1000;
    const double frequency = 180.0 + seed % 600;
    QByteArray wav(44 + 2 * samples, Qt::Uninitialized);
    char *p = wav.data();
    auto put32 = [&p](quint32 v) {
        qToLittleEndian(v, p);
        p += 4;
    };
    auto put16 = [&p](quint16 v) {
        qToLittleEndian(v, p);
        p += 2;
    };
    auto tag = [&p](const char *four) {
        std::memcpy(p, four, 4);
        p += 4;
    };
    tag("RIFF");
    put32(static_cast<quint32>(36 + 2 * samples));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(static_cast<quint32>(2 * samples));
    for (int i = 0; i < samples; ++i) {
        const double envelope = 1.0 - static_cast<double>(i) / samples;
        const double v = 9000.0 * envelope * std::sin(2.0 * std::numbers::pi * frequency * i / kRate);
        put16(static_cast<quint16>(static_cast<qint16>(v)));
    }
    return wav;
}

std::optional<QString> writeScrambled(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1").arg(path);
    file.close();
    const auto flipped = scrambler::flipPath(path, scrambler::Form::Scrambled);
    if (!flipped.ok())
        return flipped.error().message;
    return std::nullopt;
}

} // namespace

QString bigBookEnglish(int unit, int word)
{
    return pseudoWord((unit - 1) * kWordsPerUnit + (word - 1));
}

std::optional<QString> writeBigLibrary(const QString &folder, const QString &password, bool everyWord)
{
    const QDir dir(folder);
    if (dir.exists())
        return QStringLiteral("%1 exists already").arg(folder);
    if (!QDir().mkpath(dir.filePath(QStringLiteral("Pics"))) || !QDir().mkpath(dir.filePath(QStringLiteral("voice"))))
        return QStringLiteral("cannot create the media folders in %1").arg(folder);

    TableSpec feature{QStringLiteral("FeatureTable"),
                      {text(QStringLiteral("FeatureCaption"), 100), integer(QStringLiteral("BookNum")),
                       integer(QStringLiteral("LastBook")), integer(QStringLiteral("LastUnit"))},
                      {{QStringLiteral("Benchmark Edition"), 2, 1, kLateUnit}}};
    TableSpec books{QStringLiteral("BookTable"),
                    {integer(QStringLiteral("BookID")), text(QStringLiteral("BookName"), 100),
                     integer(QStringLiteral("TotalUnit")), text(QStringLiteral("BookFeature"), 64)},
                    {{1, QStringLiteral("大词库"), kBigUnits, kBigWordTable},
                     {2, QStringLiteral("小词库"), kSmallUnits, kSmallWordTable}}};
    TableSpec units{QStringLiteral("UnitTable"),
                    {integer(QStringLiteral("UnitID")), integer(QStringLiteral("BookID")),
                     text(QStringLiteral("UnitCaption"), 100)},
                    {},
                    {QStringLiteral("BookID")}};
    // WordID is 16-bit and can't run on through 100,000 words: it counts
    // within the unit.
    const std::vector<ColumnSpec> wordColumns{integer(QStringLiteral("WordID")), integer(QStringLiteral("UnitID")),
                                              text(QStringLiteral("English"), 100),
                                              text(QStringLiteral("Chinese"), 100)};
    // Indexed by unit, as the library tool builds a library.
    TableSpec bigWords{kBigWordTable, wordColumns, {}, {QStringLiteral("UnitID")}};
    TableSpec smallWords{kSmallWordTable, wordColumns, {}, {QStringLiteral("UnitID")}};

    bigWords.rows.reserve(static_cast<std::size_t>(kBigUnits) * kWordsPerUnit);
    for (int u = 1; u <= kBigUnits; ++u) {
        units.rows.push_back({u, 1, QStringLiteral("第%1单元").arg(u)});
        for (int w = 1; w <= kWordsPerUnit; ++w) {
            const int number = (u - 1) * kWordsPerUnit + w;
            bigWords.rows.push_back({w, u, bigBookEnglish(u, w), chineseFor(number)});
        }
    }
    for (int u = 1; u <= kSmallUnits; ++u) {
        units.rows.push_back({kBigUnits + u, 2, QStringLiteral("附录%1").arg(u)});
        for (int w = 1; w <= kSmallWordsPerUnit; ++w)
            smallWords.rows.push_back(
                {w, u, QStringLiteral("extra%1x%2").arg(u).arg(w), chineseFor(1000000 + u * 100 + w)});
    }

    jet::Jet4Writer writer;
    writer.setPassword(password);
    writer.addTable(std::move(feature));
    writer.addTable(std::move(books));
    writer.addTable(std::move(units));
    writer.addTable(std::move(bigWords));
    writer.addTable(std::move(smallWords));
    const QString database = dir.filePath(QStringLiteral("dbEnglishword.mdb"));
    if (const auto error = writer.writeFile(database))
        return error->message;
    const auto flipped = scrambler::flipPath(database, scrambler::Form::Scrambled);
    if (!flipped.ok())
        return flipped.error().message;

    for (const int unit : {kStartUnit, kLateUnit}) {
        for (int w = 1; w <= kWordsPerUnit; ++w) {
            const QString english = bigBookEnglish(unit, w);
            const auto seed = static_cast<quint32>(unit * 1000 + w);
            if (auto error = writeScrambled(dir.filePath(QStringLiteral("Pics/") + english + QStringLiteral(".jpg")),
                                            photoLikeJpeg(seed)))
                return error;
            if (auto error = writeScrambled(dir.filePath(QStringLiteral("voice/") + english + QStringLiteral(".wav")),
                                            recordingWav(seed)))
                return error;
        }
    }

    if (everyWord) {
        // One small picture and one short recording, the same bytes for every word.
        QImage tiny(32, 24, QImage::Format_RGB32);
        tiny.fill(QColor(120, 160, 200));
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "jpeg").write(tiny))
            return QStringLiteral("cannot encode the small picture");
        QByteArray recording = recordingWav(1);
        // 0.05 s: the header's sizes say so too.
        const int samples = 22050 / 20;
        recording.truncate(44 + 2 * samples);
        qToLittleEndian(static_cast<quint32>(36 + 2 * samples), recording.data() + 4);
        qToLittleEndian(static_cast<quint32>(2 * samples), recording.data() + 40);
        for (int unit = 1; unit <= kBigUnits; ++unit) {
            if (unit == kStartUnit || unit == kLateUnit)
                continue;
            for (int w = 1; w <= kWordsPerUnit; ++w) {
                const QString english = bigBookEnglish(unit, w);
                if (auto error = writeScrambled(
                        dir.filePath(QStringLiteral("Pics/") + english + QStringLiteral(".jpg")), picture))
                    return error;
                if (auto error = writeScrambled(
                        dir.filePath(QStringLiteral("voice/") + english + QStringLiteral(".wav")), recording))
                    return error;
            }
        }
    }

    QFile ini(dir.filePath(QStringLiteral("lexivox.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[library]\npassword=" + password.toUtf8() + '\n') < 0)
        return QStringLiteral("cannot write %1").arg(ini.fileName());
    return std::nullopt;
}

} // namespace lexivox::bench

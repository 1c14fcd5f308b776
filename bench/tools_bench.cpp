// lexivox-bench-tools: the library tool at scale. Libraries of 1,000 to
// 1,000,000 words (books of 30,000 words at most, units of 50), with and
// without a picture and a recording for every word, are built once into the
// work folder and reused. Each figure is a child process's wall time and peak
// resident size, beside a floor run as a child process of this program:
//
//   check   vs decoding every picture and parsing every recording's header on
//           as many threads
//   export  vs reading every table once and copying the media files
//   sheet   (one unit) vs reading that unit alone and drawing it, its
//           pictures opened by their exact names, and again with them found
//           as the sheet finds them
//   dump    of the largest table vs mdb-export of it (peak memory)
//
// plus the peak memory of check, build and export at the largest size against
// four times the word list's text and 100 MB, and the growth of every command
// with the number of words (the exponent b of time = a * words^b, fitted to
// the logarithms). The comparisons are merged into the JSON file's
// "comparisons" (entries of earlier runs of this program replaced) and the
// figures go to its "toolScaling".
//
//   lexivox-bench-tools --work DIR [--json FILE] [--sizes 1000,10000,...] [--media-up-to N] [--runs N]
#include "BigLibrary.h"
#include "ChildProcess.h"

#include "authoring/FieldEscapes.h"
#include "authoring/LibraryContent.h"
#include "authoring/OnCores.h"
#include "authoring/WordSheet.h"
#include "core/LibraryLayout.h"
#include "jet/ConnectionString.h"
#include "jet/Recordset.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace lexivox;
namespace schema = library::schema;

constexpr int kWordsPerUnit = 50;
constexpr int kUnitsPerBook = 600; // 30,000 words: a book the build allows

struct Options
{
    QString work;
    QString json;
    std::vector<int> sizes{1000, 10000, 100000, 1000000};
    int mediaUpTo = 100000;
    int runs = 3;
} g_options;

QString programPath(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1StringView(name));
}

// ---------------------------------------------------------------------------
// Child processes, measured.

struct Measured
{
    bool ok = false;
    double seconds = 0.0;
    double peakMB = 0.0;
};

// The child runs under /usr/bin/time, which reports its peak resident size:
// the size a child forked from this program reports itself would count this
// program's own pages, which its fork shares until the exec.
Measured runMeasured(const QString &program, const QStringList &arguments, int allowedStatus = 0)
{
    const QString report = QDir(g_options.work).filePath(QStringLiteral("time-report.txt"));
    std::vector<QByteArray> storage{"/usr/bin/time",           "-f", "%M", "-o", QFile::encodeName(report),
                                    QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> waited = lexivox::bench::runQuietly(std::move(storage));
    Measured measured;
    if (!waited)
        return measured;
    const int status = *waited;
    measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile file(report);
    const QList<QByteArray> lines =
        file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split('\n') : QList<QByteArray>();
    measured.peakMB = lines.isEmpty() ? 0.0 : lines.last().toDouble() / 1024.0;
    // check exits 1 for a warning, which the generated libraries have none of
    // (`allowedStatus` 1 where the warnings are meant).
    measured.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == allowedStatus);
    return measured;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The median time and peak of `runs` runs, each after `before` (which clears
// what the last run left); nothing when any run failed.
std::optional<Measured> measure(const QString &program, const QStringList &arguments, int runs,
                                const std::function<void()> &before = {}, int allowedStatus = 0)
{
    std::vector<double> seconds;
    std::vector<double> peaks;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const Measured run = runMeasured(program, arguments, allowedStatus);
        if (!run.ok) {
            std::fprintf(stderr, "lexivox-bench-tools: failed: %s %s\n", qPrintable(program),
                         qPrintable(arguments.join(u' ')));
            return std::nullopt;
        }
        seconds.push_back(run.seconds);
        peaks.push_back(run.peakMB);
    }
    return Measured{true, median(seconds), median(peaks)};
}

// ---------------------------------------------------------------------------
// The libraries.

QString english(int word)
{
    QString text = QStringLiteral("w");
    for (int n = word; n > 0 || text.size() == 1; n /= 26)
        text += QChar(u'a' + n % 26);
    return text;
}

QString chinese(int word)
{
    return QString(QChar(char16_t(0x4E00 + word % 20000))) + QChar(char16_t(0x4E00 + (word / 20000) % 20000));
}

QByteArray smallJpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// A tenth of a second of 8 kHz 16-bit mono PCM.
QByteArray smallWave()
{
    const int samples = 800;
    QByteArray bytes(44 + samples * 2, '\0');
    char *d = bytes.data();
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, d + at); };
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, d + at); };
    std::memcpy(d, "RIFF", 4);
    put32(4, quint32(bytes.size() - 8));
    std::memcpy(d + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 16000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(d + 36, "data", 4);
    put32(40, quint32(samples * 2));
    for (int i = 0; i < samples; ++i)
        put16(44 + i * 2, quint16(qint16(3000 * std::sin(i * 0.3))));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The source folder of `words` words: words.tsv, and with `media` a picture
// and a recording for every word.
bool writeSource(const QString &folder, int words, bool media)
{
    const QString partial = folder + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial))
        return false;
    QByteArray list = "book\tunit\tenglish\tchinese\n";
    for (int i = 0; i < words; ++i) {
        const int unit = i / kWordsPerUnit;
        list += "Book " + QByteArray::number(unit / kUnitsPerBook + 1) + "\tUnit " +
                QByteArray::number(unit % kUnitsPerBook + 1) + '\t' + english(i).toUtf8() + '\t' + chinese(i).toUtf8() +
                '\n';
    }
    if (!writeFile(QDir(partial).filePath(QStringLiteral("words.tsv")), list))
        return false;
    if (media) {
        const QByteArray jpeg = smallJpeg();
        const QByteArray wave = smallWave();
        const QDir pictures(QDir(partial).filePath(QStringLiteral("pictures")));
        const QDir recordings(QDir(partial).filePath(QStringLiteral("recordings")));
        QDir().mkpath(pictures.path());
        QDir().mkpath(recordings.path());
        for (int i = 0; i < words; ++i) {
            if (!writeFile(pictures.filePath(english(i) + QStringLiteral(".jpg")), jpeg) ||
                !writeFile(recordings.filePath(english(i) + QStringLiteral(".wav")), wave))
                return false;
        }
    }
    return QDir().rename(partial, folder);
}

struct Library
{
    int words = 0;
    bool media = false;
    QString source;
    QString folder;
    double wordListMB = 0.0;
};

QString sizeName(int words, bool media)
{
    return QStringLiteral("%1%2").arg(words).arg(media ? QStringLiteral("-media") : QString());
}

std::optional<Library> prepareLibrary(int words, bool media)
{
    Library library{words, media, QDir(g_options.work).filePath(QStringLiteral("source-") + sizeName(words, media)),
                    QDir(g_options.work).filePath(QStringLiteral("library-") + sizeName(words, media)), 0.0};
    if (!QFileInfo::exists(QDir(library.source).filePath(QStringLiteral("words.tsv")))) {
        std::printf("writing the source of %d words%s...\n", words, media ? " with media" : "");
        std::fflush(stdout);
        if (!writeSource(library.source, words, media))
            return std::nullopt;
    }
    if (!QFileInfo::exists(QDir(library.folder).filePath(layout::kDatabaseFileName))) {
        QDir(library.folder).removeRecursively();
        if (!runMeasured(programPath("lexivox-library"), {QStringLiteral("build"), library.source, library.folder}).ok)
            return std::nullopt;
    }
    library.wordListMB = double(QFileInfo(QDir(library.source).filePath(QStringLiteral("words.tsv"))).size()) / 1e6;
    return library;
}

// ---------------------------------------------------------------------------
// The floors, each run as `lexivox-bench-tools --floor NAME LIBRARY [OUT]`.

QByteArray clearBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    scrambler::makeClearInMemory(bytes);
    return bytes;
}

QStringList filesOf(const QString &folder)
{
    QStringList paths;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();)
        paths.append(it.next());
    return paths;
}

// A wave's header walked: RIFF, WAVE, its chunks up to "fmt " and "data".
bool parseWaveHeader(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    bool format = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (std::memcmp(bytes.constData() + at, "fmt ", 4) == 0)
            format = length >= 16;
        else if (std::memcmp(bytes.constData() + at, "data", 4) == 0)
            return format;
        at += 8 + qsizetype(length) + (length & 1);
    }
    return false;
}

int checkFloor(const QString &library)
{
    const QStringList pictures = filesOf(QDir(library).filePath(layout::kPictureFolder));
    const QStringList recordings = filesOf(QDir(library).filePath(layout::kVoiceFolder));
    std::atomic<int> bad{0};
    authoring::onEveryCore(std::size_t(pictures.size() + recordings.size()), [&](std::size_t i) {
        const bool picture = qsizetype(i) < pictures.size();
        const QByteArray bytes =
            clearBytes(picture ? pictures[qsizetype(i)] : recordings[qsizetype(i) - pictures.size()]);
        if (picture) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            bad += reader.read().isNull();
        } else {
            bad += !parseWaveHeader(bytes);
        }
    });
    return bad > 0 ? 1 : 0;
}

QString connectionOf(const QByteArray &database, jet::ReadOptions &options)
{
    options.fileInMemory = database;
    return jet::buildConnectionString(tools::kDefaultLibraryPassword, layout::kDatabaseFileName);
}

int exportFloor(const QString &library, const QString &out)
{
    const QByteArray database = clearBytes(QDir(library).filePath(layout::kDatabaseFileName));
    jet::ReadOptions options;
    const QString connection = connectionOf(database, options);
    const auto tables = jet::listTables(connection, options);
    if (!tables)
        return 1;
    qint64 values = 0;
    for (const QString &table : tables.value()) {
        const auto status = jet::forEachRow(
            table, connection, options, [](const std::vector<jet::ColumnInfo> &) {},
            [&values](const std::vector<QVariant> &row) -> Status {
                values += qint64(row.size());
                return std::nullopt;
            });
        if (status)
            return 1;
    }
    for (const auto &[from, to] : {std::pair{layout::kPictureFolder, QStringLiteral("pictures")},
                                   std::pair{layout::kVoiceFolder, QStringLiteral("recordings")}}) {
        const QDir target(QDir(out).filePath(to));
        QDir().mkpath(target.path());
        for (const QString &path : filesOf(QDir(library).filePath(from))) {
            if (!writeFile(target.filePath(QFileInfo(path).fileName()), clearBytes(path)))
                return 1;
        }
    }
    return values > 0 ? 0 : 1;
}

// The unit's pictures are opened by their exact names: a floor that leaves
// out what the sheet must do to find them by the folding rule (one pass over
// Pics/, since only the whole listing tells which spellings that fold alike
// exist). With `findAsTheSheet`, they are found as the sheet finds them.
int sheetFloor(const QString &library, const QString &pdf, bool findAsTheSheet)
{
    const QByteArray database = clearBytes(QDir(library).filePath(layout::kDatabaseFileName));
    jet::ReadOptions options;
    const QString connection = connectionOf(database, options);
    const auto books = jet::createRecordsetWith(options);
    const auto units = jet::createRecordsetWith(options);
    const auto words = jet::createRecordsetWith(options);
    if (books->open(schema::kBookTable, connection) || books->atEnd() ||
        units->open(schema::unitsOfBook(1), connection) || units->atEnd())
        return 1;
    const QString table = books->value(schema::kBookFeature).value().toString();
    if (words->open(schema::wordsOfUnit(table, 1), connection))
        return 1;
    authoring::LibraryContent content;
    authoring::ContentUnit unit{units->value(schema::kUnitCaption).value().toString(), {}};
    for (; !words->atEnd(); words->moveNext())
        unit.words.push_back({words->value(schema::kEnglish).value().toString(),
                              words->value(schema::kChinese).value().toString(), QString()});
    content.books.push_back({books->value(schema::kBookName).value().toString(), {unit}});
    const QDir pictures(QDir(library).filePath(layout::kPictureFolder));
    QHash<QString, QString> found;
    if (findAsTheSheet) {
        QStringList texts;
        for (const authoring::ContentWord &word : unit.words)
            texts.append(word.english);
        found = scrambler::LibraryFiles(library).findWordPictures(texts);
    }
    const auto picture = [&](const QString &text) {
        QByteArray bytes =
            clearBytes(findAsTheSheet ? found.value(text) : pictures.filePath(text + layout::kPictureExtension));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.read();
    };
    return authoring::writeWordSheet(content, picture, {1, 1}, pdf) ? 0 : 1; // the pages written, or why not
}

int runFloor(const QStringList &arguments)
{
    const QString name = arguments.value(2);
    if (name == QLatin1String("check"))
        return checkFloor(arguments.value(3));
    if (name == QLatin1String("export"))
        return exportFloor(arguments.value(3), arguments.value(4));
    if (name == QLatin1String("sheet") || name == QLatin1String("sheet-found"))
        return sheetFloor(arguments.value(3), arguments.value(4), name == QLatin1String("sheet-found"));
    return 2;
}

// ---------------------------------------------------------------------------
// The figures.

struct Series
{
    QString command;
    bool media = false;
    std::vector<std::pair<int, Measured>> points; // words -> figure
};

// The exponent b of seconds = a * words^b, least squares on the logarithms.
double fittedGrowth(const std::vector<std::pair<int, Measured>> &points)
{
    if (points.size() < 2)
        return 0.0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[words, figure] : points) {
        const double x = std::log(double(words));
        const double y = std::log(std::max(figure.seconds, 1e-6));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double(points.size());
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

QJsonObject comparison(const QString &figure, const QString &unit, double measured, double floor, double target)
{
    QJsonObject entry{{QStringLiteral("figure"), figure},
                      {QStringLiteral("benchmark"), QStringLiteral("Tools")},
                      {QStringLiteral("statistic"), QStringLiteral("median")},
                      {QStringLiteral("unit"), unit},
                      {QStringLiteral("measured"), measured},
                      {QStringLiteral("floor"), floor},
                      {QStringLiteral("ratio"), floor > 0 ? measured / floor : 0.0},
                      {QStringLiteral("target_ratio"), target},
                      {QStringLiteral("met"), floor > 0 && measured / floor <= target}};
    std::printf("%-52s %10.3f %-2s %10.3f %-2s %7.2fx  <= %.1f x %s\n", qPrintable(figure), measured, qPrintable(unit),
                floor, qPrintable(unit), floor > 0 ? measured / floor : 0.0, target,
                floor > 0 && measured / floor <= target ? "met" : "MISSED");
    return entry;
}

QJsonObject limit(const QString &figure, double measured, double limitMB)
{
    std::printf("%-52s %10.1f MB %10.1f MB (limit)    %s\n", qPrintable(figure), measured, limitMB,
                measured <= limitMB ? "met" : "MISSED");
    return {{QStringLiteral("figure"), figure},
            {QStringLiteral("benchmark"), QStringLiteral("Tools")},
            {QStringLiteral("statistic"), QStringLiteral("median")},
            {QStringLiteral("unit"), QStringLiteral("MB")},
            {QStringLiteral("measured"), measured},
            {QStringLiteral("target_limit"), limitMB},
            {QStringLiteral("met"), measured <= limitMB}};
}

QString words(int n)
{
    return QLocale(QLocale::English).toString(n);
}

int runBenchmarks()
{
    QDir().mkpath(g_options.work);
    const QString lexivoxLibrary = programPath("lexivox-library");
    const QString self = QCoreApplication::applicationFilePath();
    // What a run writes (an export, a build) is moved aside before the next
    // run and removed at the end: removing 200,000 files can take minutes on
    // a file system that discards each file's blocks at once, and no figure
    // waits for it.
    const QString scratch = QDir(g_options.work).filePath(QStringLiteral("scratch"));
    const QString trash = QDir(g_options.work).filePath(QStringLiteral("trash"));
    QDir(trash).removeRecursively();
    QDir().mkpath(trash);
    int moved = 0;
    const auto clearScratch = [&] {
        if (QFileInfo::exists(scratch))
            QDir().rename(scratch, QDir(trash).filePath(QString::number(++moved)));
    };

    QJsonArray comparisons;
    QJsonArray scaling;
    std::map<std::pair<QString, bool>, Series> series;
    const auto add = [&series](const QString &command, bool media, int n, const Measured &figure) {
        Series &s = series[{command, media}];
        s.command = command;
        s.media = media;
        s.points.push_back({n, figure});
    };

    const int largest = *std::max_element(g_options.sizes.begin(), g_options.sizes.end());
    for (const bool media : {false, true}) {
        for (const int n : g_options.sizes) {
            if (media && n > g_options.mediaUpTo)
                continue;
            const auto library = prepareLibrary(n, media);
            if (!library) {
                std::fprintf(stderr, "lexivox-bench-tools: cannot make the library of %d words\n", n);
                return 1;
            }
            const int runs = n >= 1000000 ? 1 : g_options.runs;
            // The media read once before anything is measured, so that no
            // figure pays for reading them from the disk and its floor not.
            if (media)
                runMeasured(self, {QStringLiteral("--floor"), QStringLiteral("check"), library->folder});
            const QString out = QDir(scratch).filePath(QStringLiteral("out"));
            const QString pdf = QDir(g_options.work).filePath(QStringLiteral("sheet.pdf"));
            const auto check = measure(lexivoxLibrary, {QStringLiteral("check"), library->folder}, runs);
            const auto exported =
                measure(lexivoxLibrary, {QStringLiteral("export"), library->folder, out}, runs, clearScratch);
            const auto sheet = measure(lexivoxLibrary,
                                       {QStringLiteral("sheet"), library->folder, pdf, QStringLiteral("--book"),
                                        QStringLiteral("1"), QStringLiteral("--unit"), QStringLiteral("1")},
                                       runs);
            const auto built =
                measure(lexivoxLibrary, {QStringLiteral("build"), library->source, out}, 1, clearScratch);
            const auto checkFloor =
                measure(self, {QStringLiteral("--floor"), QStringLiteral("check"), library->folder}, runs);
            const auto exportFloor = measure(
                self, {QStringLiteral("--floor"), QStringLiteral("export"), library->folder, out}, runs, clearScratch);
            const auto sheetFloor =
                measure(self, {QStringLiteral("--floor"), QStringLiteral("sheet"), library->folder, pdf}, runs);
            clearScratch();
            if (!check || !exported || !sheet || !built || !checkFloor || !exportFloor || !sheetFloor)
                return 1;
            add(QStringLiteral("check"), media, n, *check);
            add(QStringLiteral("export"), media, n, *exported);
            add(QStringLiteral("sheet"), media, n, *sheet);
            add(QStringLiteral("build"), media, n, *built);
            add(QStringLiteral("check floor"), media, n, *checkFloor);
            add(QStringLiteral("export floor"), media, n, *exportFloor);
            add(QStringLiteral("sheet floor"), media, n, *sheetFloor);
            const QString label =
                QStringLiteral("%1 words%2").arg(words(n), media ? QStringLiteral(" with media") : QString());
            std::printf("%-22s check %8.3f s %7.1f MB | export %8.3f s %7.1f MB | sheet %7.3f s | build %8.3f s "
                        "%7.1f MB | floors %.3f %.3f %.3f s\n",
                        qPrintable(label), check->seconds, check->peakMB, exported->seconds, exported->peakMB,
                        sheet->seconds, built->seconds, built->peakMB, checkFloor->seconds, exportFloor->seconds,
                        sheetFloor->seconds);
            std::fflush(stdout);
            if (media && n == std::min(100000, g_options.mediaUpTo)) {
                comparisons.append(
                    comparison(QStringLiteral("check, %1 words with media, vs decode floor").arg(words(n)),
                               QStringLiteral("s"), check->seconds, checkFloor->seconds, 1.5));
                comparisons.append(comparison(QStringLiteral("export, %1 words with media, vs read+copy").arg(words(n)),
                                              QStringLiteral("s"), exported->seconds, exportFloor->seconds, 1.3));
                comparisons.append(comparison(QStringLiteral("one-unit sheet, %1 words, vs that unit").arg(words(n)),
                                              QStringLiteral("s"), sheet->seconds, sheetFloor->seconds, 1.2));
                const auto sheetFoundFloor = measure(
                    self, {QStringLiteral("--floor"), QStringLiteral("sheet-found"), library->folder, pdf}, runs);
                if (sheetFoundFloor)
                    comparisons.append(comparison(
                        QStringLiteral("one-unit sheet, %1 words, vs that unit, its pictures found as the sheet does")
                            .arg(words(n)),
                        QStringLiteral("s"), sheet->seconds, sheetFoundFloor->seconds, 1.2));
            }
            if (!media && n == largest) {
                const double allowed = 4 * library->wordListMB + 100;
                comparisons.append(
                    limit(QStringLiteral("peak RSS, check, %1 words").arg(words(n)), check->peakMB, allowed));
                comparisons.append(
                    limit(QStringLiteral("peak RSS, build, %1 words").arg(words(n)), built->peakMB, allowed));
                comparisons.append(
                    limit(QStringLiteral("peak RSS, export, %1 words").arg(words(n)), exported->peakMB, allowed));
            }
        }
    }

    // Misnamed media cost check nothing measurable: a source of up to
    // 100,000 words with 1,000 files no word takes (500 near-misses of a
    // text, 500 named by a word's Chinese) beside the same word list alone,
    // in this one run.
    {
        const int n = std::min(100000, largest);
        const auto library = prepareLibrary(n, false);
        if (!library)
            return 1;
        const QString plain = QDir(scratch).filePath(QStringLiteral("plain"));
        const QString misnamed = QDir(scratch).filePath(QStringLiteral("misnamed"));
        QFile list(QDir(library->source).filePath(QStringLiteral("words.tsv")));
        if (!list.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray wordList = list.readAll();
        if (!QDir().mkpath(plain) || !QDir().mkpath(QDir(misnamed).filePath(QStringLiteral("pictures"))) ||
            !writeFile(QDir(plain).filePath(QStringLiteral("words.tsv")), wordList) ||
            !writeFile(QDir(misnamed).filePath(QStringLiteral("words.tsv")), wordList))
            return 1;
        const QList<QByteArray> lines = wordList.split('\n');
        for (qsizetype i = 1; i <= 1000 && i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split('\t');
            if (fields.size() < 4)
                continue;
            const QString name = i % 2 ? authoring::unescapeField(QString::fromUtf8(fields[2])) + u'q'
                                       : authoring::unescapeField(QString::fromUtf8(fields[3]));
            if (!writeFile(QDir(misnamed).filePath(QStringLiteral("pictures/") + name + QStringLiteral(".jpg")),
                           "not a picture"))
                return 1;
        }
        const auto withMisnamed = measure(lexivoxLibrary, {QStringLiteral("check"), misnamed}, g_options.runs, {}, 1);
        const auto without = measure(lexivoxLibrary, {QStringLiteral("check"), plain}, g_options.runs);
        clearScratch();
        if (!withMisnamed || !without)
            return 1;
        comparisons.append(comparison(QStringLiteral("check, %1 words, 1,000 misnamed media vs none").arg(words(n)),
                                      QStringLiteral("s"), withMisnamed->seconds, without->seconds, 1.1));
    }

    // dump of the largest table (the 100,000-row table of the big library) beside mdb-export.
    const QString big = QDir(g_options.work).filePath(QStringLiteral("big-library"));
    if (!QFileInfo::exists(QDir(big).filePath(layout::kDatabaseFileName))) {
        QDir(big + QStringLiteral(".partial")).removeRecursively();
        if (bench::writeBigLibrary(big + QStringLiteral(".partial"), tools::kDefaultLibraryPassword) ||
            !QDir().rename(big + QStringLiteral(".partial"), big))
            return 1;
    }
    const QString clear = QDir(g_options.work).filePath(QStringLiteral("big-clear.mdb"));
    QFile::remove(clear);
    writeFile(clear, clearBytes(QDir(big).filePath(layout::kDatabaseFileName)));
    const auto dump = measure(lexivoxLibrary,
                              {QStringLiteral("dump"), clear, bench::kBigWordTable, QStringLiteral("--password"),
                               tools::kDefaultLibraryPassword},
                              g_options.runs);
    const auto mdbExport =
        measure(QStringLiteral("/usr/bin/mdb-export"), {clear, bench::kBigWordTable}, g_options.runs);
    if (dump && mdbExport) {
        comparisons.append(comparison(QStringLiteral("dump peak RSS, 100,000 rows, vs mdb-export"),
                                      QStringLiteral("MB"), dump->peakMB, mdbExport->peakMB, 1.5));
        comparisons.append(comparison(QStringLiteral("dump time, 100,000 rows, vs mdb-export (tools run)"),
                                      QStringLiteral("s"), dump->seconds, mdbExport->seconds, 1.2));
    }

    std::printf("\n%-14s %-6s %s\n", "command", "media", "words: seconds / peak MB ... fitted growth");
    for (const auto &[key, s] : series) {
        QJsonArray points;
        QString line;
        for (const auto &[n, figure] : s.points) {
            points.append(QJsonObject{{QStringLiteral("words"), n},
                                      {QStringLiteral("seconds"), figure.seconds},
                                      {QStringLiteral("peak_MB"), figure.peakMB}});
            line += QStringLiteral("  %1: %2 s / %3 MB")
                        .arg(n)
                        .arg(figure.seconds, 0, 'f', 3)
                        .arg(figure.peakMB, 0, 'f', 1);
        }
        const double growth = fittedGrowth(s.points);
        std::vector<std::pair<int, Measured>> upper;
        for (const auto &point : s.points)
            if (point.first >= 10000)
                upper.push_back(point);
        const double upperGrowth = fittedGrowth(upper);
        std::printf("%-14s %-6s%s  words^%.2f (from 10,000 on: words^%.2f)\n", qPrintable(s.command),
                    s.media ? "yes" : "no", qPrintable(line), growth, upperGrowth);
        scaling.append(QJsonObject{{QStringLiteral("command"), s.command},
                                   {QStringLiteral("media"), s.media},
                                   {QStringLiteral("points"), points},
                                   {QStringLiteral("growth_exponent"), growth},
                                   {QStringLiteral("growth_exponent_from_10000"), upperGrowth}});
    }

    // What the runs wrote goes once the figures are out.
    const auto removeTrash = qScopeGuard([&trash] { QDir(trash).removeRecursively(); });
    if (g_options.json.isEmpty())
        return 0;
    QJsonObject document;
    QFile in(g_options.json);
    if (in.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray merged;
    for (const QJsonValue &entry : document.value(QStringLiteral("comparisons")).toArray()) {
        if (entry.toObject().value(QStringLiteral("benchmark")).toString() != QLatin1String("Tools"))
            merged.append(entry);
    }
    for (const QJsonValue &entry : comparisons)
        merged.append(entry);
    document.insert(QStringLiteral("comparisons"), merged);
    document.insert(QStringLiteral("toolScaling"),
                    QJsonObject{{QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                {QStringLiteral("threads"), QThread::idealThreadCount()},
                                {QStringLiteral("series"), scaling}});
    QFile out(g_options.json);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(document).toJson()) < 0) {
        std::fprintf(stderr, "lexivox-bench-tools: cannot write %s\n", qPrintable(g_options.json));
        return 1;
    }
    std::printf("\nResults merged into %s\n", qPrintable(g_options.json));
    return 0;
}

bool takeOptions(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--work") && hasValue) {
            g_options.work = QDir(arguments[++i]).absolutePath();
        } else if (arg == QLatin1String("--json") && hasValue) {
            g_options.json = arguments[++i];
        } else if (arg == QLatin1String("--sizes") && hasValue) {
            g_options.sizes.clear();
            for (const QString &size : arguments[++i].split(u','))
                g_options.sizes.push_back(size.toInt());
        } else if (arg == QLatin1String("--media-up-to") && hasValue) {
            g_options.mediaUpTo = arguments[++i].toInt();
        } else if (arg == QLatin1String("--runs") && hasValue) {
            g_options.runs = std::max(1, arguments[++i].toInt());
        } else {
            return false;
        }
    }
    return !g_options.work.isEmpty() && !g_options.sizes.empty() &&
           std::all_of(g_options.sizes.begin(), g_options.sizes.end(), [](int n) { return n > 0; });
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures and fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--floor"))
        return runFloor(arguments);
    if (!takeOptions(arguments)) {
        std::fprintf(stderr, "usage: lexivox-bench-tools --work DIR [--json FILE] [--sizes 1000,10000,...] "
                             "[--media-up-to N] [--runs N]\n");
        return 2;
    }
    return runBenchmarks();
}

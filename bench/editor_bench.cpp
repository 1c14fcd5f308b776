// lexivox-bench-editor: the editor at scale, each figure beside the toolkit's
// own work or a frame's budget:
//
//   open    the 100,000-word library (the benchmarks' big library) opened in
//           the editor's window to its first paint, as a process of its own,
//           beside `lexivox-library export` of it (the median of --runs each)
//   save    a library of 10,000 words (200 units of 50, 1,000 JPEG pictures,
//           1,000 WAV recordings) opened, one word changed and saved, beside
//           the toolkit's build of the same source over the same library
//           (in this process, in turn, the median of --runs each); and the
//           same words saved as a source folder
//   scroll  a unit of 32,767 words (the most a unit holds) in the window, its
//           table scrolled three rows a frame for --wheel-frames frames down
//           and back up and jumped to --jumps places; each frame painted at
//           once and timed (median, p99, max); then the same with the picture
//           and recording columns hidden, to tell where the time goes
//   edit    a new library of 100,000 words (2,000 units of 50, no media) in
//           the window, a word made a duplicate of its neighbour and mended,
//           then a word's Chinese changed and back (no finding changes),
//           --edits times each: each edit timed until the window has shown
//           its findings and marks (median, max)
//
//   lexivox-bench-editor --work DIR [--runs N] [--jumps N] [--wheel-frames N] [--edits N] [--only open|save|scroll|edit]
//
// DIR keeps the libraries and sources made on the first run. The scroll is
// measured on the platform QT_QPA_PLATFORM names (xcb on Xvfb for the figures).
#include "BigLibrary.h"
#include "ChildProcess.h"

#include "authoring/MediaConvert.h"
#include "editor/EditorDocument.h"
#include "editor/EditorWindow.h"
#include "editor/LiveChecks.h"
#include "tools/LibraryBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <time.h>
#include <sys/wait.h>

namespace {

using namespace lexivox;
using Clock = std::chrono::steady_clock;

constexpr int kSaveWords = 10000;
constexpr int kSaveMedia = 1000;
constexpr int kLargestUnit = 32767;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The fastest of some runs: the one the machine's other work disturbed least.
double fastest(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0.0;
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// The wall time of a child process, or a negative number when it failed.
double runChild(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> argv{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argv.push_back(QFile::encodeName(argument));
    const auto start = Clock::now();
    const std::optional<int> status = lexivox::bench::runQuietly(std::move(argv));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return -1.0;
    return seconds(start);
}

// The child's work for "open": the library read into the window, shown,
// and gone once the word table has painted.
int openAndPaint(const QString &library)
{
    Result<editor::EditorDocument> opened = editor::openFolder(library);
    if (!opened)
        return 1;
    editor::EditorWindow window(std::move(opened).value());
    struct PaintWatch : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    } watch;
    window.wordTable()->viewport()->installEventFilter(&watch);
    window.show();
    QApplication::exec();
    window.editor().undoStack().setClean();
    return window.wordTable()->model()->rowCount() > 0 ? 0 : 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray wave(int index)
{
    const int rate = 22050;
    std::vector<qint16> samples(std::size_t(rate / 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(((int(i) * (index % 7 + 3)) % 200 - 100) * 80);
    return lexivox::authoring::pcm16Wave(samples, rate, 1);
}

// The save's source: 10,000 words, one picture and one recording in ten.
bool makeSaveSource(const QString &source)
{
    if (QFileInfo::exists(QDir(source).filePath(QStringLiteral("words.tsv"))))
        return true;
    if (!QDir().mkpath(QDir(source).filePath(QStringLiteral("pictures"))))
        return false;
    QByteArray list = "book\tunit\tenglish\tchinese\n";
    for (int w = 0; w < kSaveWords; ++w) {
        const QString english = QStringLiteral("word%1").arg(w, 5, 10, QLatin1Char('0'));
        list += QStringLiteral("Grade %1\tUnit %2\t%3\t词%4\n")
                    .arg(w / 5000 + 1)
                    .arg(w / 50 % 100 + 1)
                    .arg(english)
                    .arg(w)
                    .toUtf8();
        if (w % (kSaveWords / kSaveMedia) != 0)
            continue;
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(w * 37 % 360, 180, 230));
        QPainter(&image).drawText(image.rect(), Qt::AlignCenter, english);
        if (!image.save(QDir(source).filePath(QStringLiteral("pictures/%1.jpg").arg(english)), "JPEG", 85))
            return false;
        if (!writeFile(QDir(source).filePath(QStringLiteral("recordings/%1.wav").arg(english)), wave(w)))
            return false;
    }
    return writeFile(QDir(source).filePath(QStringLiteral("library.ini")), "[library]\ncaption=\"Bench\"\n") &&
           writeFile(QDir(source).filePath(QStringLiteral("words.tsv")), list);
}

void benchOpen(const QString &work, const QString &self, int runs)
{
    const QString library = QDir(work).filePath(QStringLiteral("big-library"));
    if (!QFileInfo::exists(QDir(library).filePath(QStringLiteral("dbEnglishword.mdb")))) {
        if (auto error = bench::writeBigLibrary(library, tools::kDefaultLibraryPassword)) {
            std::fprintf(stderr, "cannot write the big library: %s\n", qPrintable(*error));
            return;
        }
    }
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lexivox-library"));
    const QString exported = QDir(work).filePath(QStringLiteral("exported"));
    std::vector<double> open;
    std::vector<double> exports;
    for (int i = 0; i < runs; ++i) {
        QDir(exported).removeRecursively();
        exports.push_back(runChild(tool, {QStringLiteral("export"), library, exported}));
        open.push_back(runChild(self, {QStringLiteral("--open"), library}));
    }
    if (*std::min_element(open.begin(), open.end()) < 0 || *std::min_element(exports.begin(), exports.end()) < 0) {
        std::fprintf(stderr, "open: a run failed\n");
        return;
    }
    std::printf("open 100,000 words to the first paint: %.3f s; export of it: %.3f s; ratio %.2f (target 1.30); "
                "fastest runs %.3f s / %.3f s = %.2f\n",
                median(open), median(exports), median(open) / median(exports), fastest(open), fastest(exports),
                fastest(open) / fastest(exports));
}

// Waits until no temporary folder of this program is left (the editor
// removes a save's copy of the media after the save).
void settle()
{
    const QString pattern = QCoreApplication::applicationName() + QStringLiteral("-*");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!QDir(QDir::tempPath()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty() &&
           Clock::now() < deadline)
        QThread::msleep(20);
}

void benchSave(const QString &work, int runs)
{
    const QString source = QDir(work).filePath(QStringLiteral("save-source"));
    const QString library = QDir(work).filePath(QStringLiteral("save-library"));
    const QString built = QDir(work).filePath(QStringLiteral("build-library"));
    if (!makeSaveSource(source)) {
        std::fprintf(stderr, "cannot write the save's source\n");
        return;
    }
    for (const QString &folder : {library, built}) {
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("dbEnglishword.mdb")))) {
            tools::LibraryBuilder builder(source);
            if (auto error = builder.build(folder)) {
                std::fprintf(stderr, "cannot build %s: %s\n", qPrintable(folder), qPrintable(error->message));
                return;
            }
        }
    }
    std::vector<double> saves;
    std::vector<double> builds;
    std::vector<double> sourceSaves;
    for (int i = 0; i < runs; ++i) {
        Result<editor::EditorDocument> opened = editor::openFolder(library);
        if (!opened) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(library), qPrintable(opened.error().message));
            return;
        }
        editor::EditorDocument document = std::move(opened).value();
        document.books[0].units[0].words[0].chinese = QStringLiteral("第%1次").arg(i);
        settle();
        auto start = Clock::now();
        if (auto error = editor::save(document)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error->message));
            return;
        }
        saves.push_back(seconds(start));

        // The save's copy of the media goes on a thread of its own: gone before the build is timed.
        settle();
        tools::LibraryBuilder builder(source);
        start = Clock::now();
        if (auto error = builder.build(built)) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(error->message));
            return;
        }
        builds.push_back(seconds(start));

        Result<editor::EditorDocument> words = editor::openFolder(source);
        if (!words)
            return;
        editor::EditorDocument sourceDocument = std::move(words).value();
        sourceDocument.books[0].units[0].words[0].chinese = QStringLiteral("第%1次").arg(i);
        start = Clock::now();
        if (auto error = editor::save(sourceDocument)) {
            std::fprintf(stderr, "source save failed: %s\n", qPrintable(error->message));
            return;
        }
        sourceSaves.push_back(seconds(start));
    }
    std::printf("save 10,000 words as a library: %.3f s; build of the source: %.3f s; ratio %.2f (target 1.20); "
                "fastest runs %.3f s / %.3f s = %.2f\n",
                median(saves), median(builds), median(saves) / median(builds), fastest(saves), fastest(builds),
                fastest(saves) / fastest(builds));
    std::printf("save 10,000 words as a source folder: %.3f s\n", median(sourceSaves));
}

// Frames of scrolling the table of `window` by three rows a frame for
// `wheelFrames` frames down from the top and back, then `jumps` jumps.
void scrollFrames(editor::EditorWindow &window, int wheelFrames, int jumps, const char *what)
{
    QTableView *table = window.wordTable();
    QScrollBar *bar = table->verticalScrollBar();
    std::vector<double> frames;
    const auto frame = [&](int value) {
        const auto start = Clock::now();
        bar->setValue(value);
        table->viewport()->repaint();
        QCoreApplication::processEvents();
        frames.push_back(seconds(start) * 1000.0);
    };
    // The first paint at a place (fonts, the first layout) is start-up, not scrolling.
    frame(0);
    const double first = frames.front();
    frames.clear();
    const int bottom = std::min(bar->maximum(), 3 * wheelFrames);
    for (int value = 3; value <= bottom; value += 3)
        frame(value);
    for (int value = bottom; value >= 0; value -= 3)
        frame(value);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, bar->maximum());
    for (int i = 0; i < jumps; ++i)
        frame(place(random));
    std::printf("scroll a unit of %d words, %s: %zu frames, median %.2f ms, p99 %.2f ms (target 16), max %.2f ms; "
                "first paint %.2f ms\n",
                table->model()->rowCount(), what, frames.size(), median(frames), percentile(frames, 0.99),
                *std::max_element(frames.begin(), frames.end()), first);
    std::fflush(stdout);
}

void benchScroll(int wheelFrames, int jumps)
{
    editor::EditorDocument document = editor::newDocument();
    auto &words = document.books[0].units[0].words;
    words.reserve(kLargestUnit);
    for (int w = 0; w < kLargestUnit; ++w)
        words.push_back({QStringLiteral("word %1").arg(w), QStringLiteral("单词 %1").arg(w), -1});
    editor::EditorWindow window(std::move(document));
    window.resize(1000, 700);
    window.show();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!window.wordTable()->viewport()->isVisible() && Clock::now() < deadline)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    scrollFrames(window, wheelFrames, jumps, "as shown");
    // Where the time goes: the same with the texts alone.
    QTableView *table = window.wordTable();
    for (int column = 2; column < table->model()->columnCount(); ++column)
        table->setColumnHidden(column, true);
    scrollFrames(window, wheelFrames, jumps, "the texts alone");
    window.editor().undoStack().setClean();
}

void benchEdit(int edits)
{
    editor::EditorDocument document = editor::newDocument();
    auto &units = document.books[0].units;
    units.clear();
    constexpr int kUnits = 2000;
    constexpr int kPerUnit = 50;
    for (int u = 0; u < kUnits; ++u) {
        editor::EditorUnit unit{QStringLiteral("Unit %1").arg(u + 1), {}, {}};
        for (int w = 0; w < kPerUnit; ++w)
            unit.words.push_back({QStringLiteral("word%1x%2").arg(u).arg(w), QStringLiteral("词%1").arg(w), -1});
        units.push_back(std::move(unit));
    }
    editor::EditorWindow window(std::move(document));
    window.resize(1000, 700);
    window.show();
    // The live checks tell of new findings from a zero timer after each run
    // of edits, the window shows them first; ready once the first check of
    // the whole library is in.
    int shown = 0;
    QObject::connect(&window.liveChecks(), &editor::LiveChecks::changed, [&shown] { ++shown; });
    const auto waitShown = [&shown](int from, double limit) {
        const auto start = Clock::now();
        while (shown == from && seconds(start) < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Then what the list and the table left for later (their layout, their paint).
        bool idle = false;
        QTimer::singleShot(0, [&idle] { idle = true; });
        while (!idle)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    };
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!window.liveChecks().ready() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto settle = Clock::now();
    while (seconds(settle) < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    editor::LibraryEditor &editor = window.editor();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> unitAt(0, kUnits - 1);
    std::uniform_int_distribution<int> rowAt(0, kPerUnit - 2);
    const auto threadCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    };
    // Each edit timed, with the GUI thread's time, which the machine's other work disturbs less.
    const auto timeEdits = [&](const char *what, const std::function<void(int unit, int row, int step)> &edit) {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        for (int i = 0; i < edits; ++i) {
            const int unit = unitAt(random);
            const int row = rowAt(random);
            for (const int step : {0, 1}) {
                const int before = shown;
                const auto start = Clock::now();
                const double cpuStart = threadCpu();
                edit(unit, row, step);
                waitShown(before, 10);
                times.push_back(seconds(start) * 1000.0);
                cpuTimes.push_back(threadCpu() - cpuStart);
            }
        }
        std::printf("edit a word of a new library of %d words without media, %s: %zu edits, median %.1f ms, "
                    "max %.1f ms; the GUI thread's time median %.1f ms\n",
                    kUnits * kPerUnit, what, times.size(), median(times),
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), median(cpuTimes));
        std::fflush(stdout);
    };
    timeEdits("made a duplicate of the next and mended", [&](int unit, int row, int step) {
        editor.setWordText(0, unit, row, 0, QStringLiteral("word%1x%2").arg(unit).arg(row + 1 - step));
    });
    timeEdits("its Chinese changed and back (no finding changes)", [&](int unit, int row, int step) {
        editor.setWordText(0, unit, row, 1, step == 0 ? QStringLiteral("词语") : QStringLiteral("词%1").arg(row));
    });
    editor.undoStack().setClean();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int openAt = int(arguments.indexOf(QStringLiteral("--open")));
    if (openAt > 0 && openAt + 1 < arguments.size())
        return openAndPaint(arguments[openAt + 1]);
    const auto value = [&arguments](const QString &name, const QString &fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    const QString work = value(QStringLiteral("--work"), QString());
    if (work.isEmpty()) {
        std::fprintf(stderr, "usage: lexivox-bench-editor --work DIR [--runs N] [--jumps N] [--wheel-frames N] [--edits N] [--only open|save|scroll|edit]\n");
        return 2;
    }
    QDir().mkpath(work);
    // The editor's kept edits and claims (the children's too) stay in the work folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(work).filePath(QStringLiteral("state"))));
    const int runs = value(QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    const int jumps = value(QStringLiteral("--jumps"), QStringLiteral("500")).toInt();
    const int wheelFrames = value(QStringLiteral("--wheel-frames"), QStringLiteral("3000")).toInt();
    const int edits = value(QStringLiteral("--edits"), QStringLiteral("20")).toInt();
    const QString only = value(QStringLiteral("--only"), QString());
    if (only.isEmpty() || only == QLatin1String("edit"))
        benchEdit(edits);
    if (only.isEmpty() || only == QLatin1String("scroll"))
        benchScroll(wheelFrames, jumps);
    if (only.isEmpty() || only == QLatin1String("save"))
        benchSave(work, runs);
    if (only.isEmpty() || only == QLatin1String("open"))
        benchOpen(work, QCoreApplication::applicationFilePath(), runs);
    return 0;
}

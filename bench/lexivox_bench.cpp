// lexivox-bench: the word step, the unit load, start-up and memory of Lexivox,
// each measured in the same run beside the least work it must do, printed as
// ratios and written to one JSON file.
//
//   lexivox-bench --library BIG --demo DEMO --json FILE [--full BIG-FULL]
//                 [--display :N] [--steps N] [--runs N] [Google Benchmark options]
//
// BIG is the folder lexivox-bench-library wrote, BIG-FULL the same library with
// a picture and a recording for every word, DEMO a folder holding the demo
// library. Every file of them is back in its scrambled form afterwards. With
// --display (an X server such as Xvfb) the start-up and memory figures are
// measured there too, and the real lexivox binary's first paint is watched
// from outside through the X server.
#include "BigLibrary.h"
#include "Instructions.h"
#include "OutsideWatch.h"
#include "PlainPages.h"
#include "PlainScan.h"
#include "ShownProbe.h"
#include "app/StudySession.h"
#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"
#include "folder/LibraryAccess.h"
#include "folder/LibraryFolder.h"
#include "folder/SettingsFile.h"
#include "jet/ConnectionString.h"
#include "jet/Recordset.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/FormMain.h"
#include "study_window/PictureFit.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace lexivox::bench {

namespace {

using namespace Qt::StringLiterals;

struct Options
{
    QString library;
    QString demo;
    QString full;
    QString display;
    QString json;
    int steps = 1000;
    int runs = 11;
    int loads = 20;
    bool countMode = false;   // the run inside callgrind: counted regions only
    bool instructions = true; // the instruction counts beside the times
    int countedSteps = 9;
};

Options g_options;

double secondsBetween(qint64 startNs, qint64 endNs)
{
    return static_cast<double>(endNs - startNs) / 1e9;
}

double percentile99(const std::vector<double> &values)
{
    if (values.empty())
        return 0.0;
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest value with at least 99 % of the values at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// ---------------------------------------------------------------------------
// In-process: the study window on the big library, as the program runs it.

// The folder's handle, as the program holds it (null if it cannot be opened:
// the load then says why).
std::shared_ptr<const folder::LibraryFolder> openFolder(const QString &folder)
{
    auto opened = folder::LibraryFolder::open(folder);
    return opened ? opened.value() : nullptr;
}

struct StudyFixture
{
    // In place as the program uses a writable library, or read-only: the
    // database and the media made clear in memory, nothing written.
    explicit StudyFixture(const QString &folder, folder::AccessMode mode = folder::AccessMode::InPlace)
        : device(audio::createSdlAudioDevice([this](const QVariant &fileName) {
              return library.recordingBytes(fileName.value<folder::WordMedia>());
          })),
          library(openFolder(folder), mode, folder::readLibrarySettings(folder, folder).password.value_or(QString())),
          window(library, *device), session(window)
    {
        if (const auto failure = session.load()) {
            error = failure->message;
            return;
        }
        window.show();
        // The first show runs Activate, which shows unit 1's first word.
        for (int i = 0; i < 100 && window.LabelEnglish()->text().isEmpty(); ++i)
            QCoreApplication::processEvents();
        const QString expected = bigBookEnglish(kStartUnit, 1);
        if (window.LabelEnglish()->text() != expected || library.wordCount() != kWordsPerUnit)
            error = QStringLiteral("the window shows \"%1\" of %2 words, not \"%3\" of %4")
                        .arg(window.LabelEnglish()->text())
                        .arg(library.wordCount())
                        .arg(expected)
                        .arg(kWordsPerUnit);
    }

    ~StudyFixture()
    {
        // Through the close box: the unload scrambles the media and the database.
        window.close();
        session.unload();
    }

    std::unique_ptr<audio::WaveAudioDevice> device;
    library::WordLibrary library;
    study_window::FormMain window;
    app::StudySession session;
    QString error;
};

std::unique_ptr<StudyFixture> g_study;
std::unique_ptr<StudyFixture> g_readOnlyStudy;
std::unique_ptr<StudyFixture> g_fullStudy; // the library with media for every word

StudyFixture *study(benchmark::State &state)
{
    if (!g_study)
        g_study = std::make_unique<StudyFixture>(g_options.library);
    if (!g_study->error.isEmpty()) {
        state.SkipWithError(g_study->error.toStdString().c_str());
        return nullptr;
    }
    return g_study.get();
}

// The processes below open the big library themselves: let go of it first.
void releaseStudy()
{
    g_study.reset();
    g_readOnlyStudy.reset();
    g_fullStudy.reset();
}

// The least work a word step does on the screen: the next word's two media
// flipped (and the last word's flipped back), its picture decoded straight to
// the size it is shown at, and its English and Chinese drawn with the
// picture, in a window of the study window's size with those three controls
// where the study window has them (their fonts set directly; the Chinese
// hidden while the study window hides it at start). Not done: the sound
// device, the library's records, the other controls' repaints.
class FloorPicture : public QWidget
{
public:
    using QWidget::QWidget;
    void setPicture(const QImage &picture)
    {
        m_pixmap = QPixmap::fromImage(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

struct StepFloor
{
    StepFloor(const QString &libraryFolder, const library::WordLibrary &words)
        : folder(QDir(libraryFolder).absoluteFilePath(QStringLiteral("../floor-XXXXXX")))
    {
        if (!folder.isValid()) {
            error = QStringLiteral("cannot create a folder beside %1").arg(libraryFolder);
            return;
        }
        const QDir from(libraryFolder);
        const QDir to(folder.path());
        for (int w = 1; w <= kWordsPerUnit; ++w) {
            const QString english = bigBookEnglish(kStartUnit, w);
            const QString picture = english + QStringLiteral(".jpg");
            const QString voice = english + QStringLiteral(".wav");
            if (!QFile::copy(from.filePath(QStringLiteral("Pics/") + picture), to.filePath(picture)) ||
                !QFile::copy(from.filePath(QStringLiteral("voice/") + voice), to.filePath(voice))) {
                error = QStringLiteral("cannot copy the media of \"%1\"").arg(english);
                return;
            }
            // The study window may have had this word current: start from rest.
            if (!scrambler::flipPath(to.filePath(picture), scrambler::Form::Scrambled).ok() ||
                !scrambler::flipPath(to.filePath(voice), scrambler::Form::Scrambled).ok()) {
                error = QStringLiteral("cannot flip the copies in %1").arg(folder.path());
                return;
            }
            pictures.push_back(QFile::encodeName(to.filePath(picture)));
            voices.push_back(QFile::encodeName(to.filePath(voice)));
            const bool same = w <= words.wordCount() && words.word(w).English == english;
            texts.push_back({english, same ? words.word(w).Chinese : QString()});
        }
        if (!toggle(pictures[0]) || !toggle(voices[0]))
            error = QStringLiteral("cannot flip the copies in %1").arg(folder.path());

        using namespace study_window;
        const auto font = [](const FontSpec &spec) {
            QFont f;
            f.setFamilies(fontFamiliesFor(spec.family));
            f.setPointSizeF(spec.points);
            return f;
        };
        window.setFont(font(kWindowFont));
        window.resize(twipsToPixels(QRect(0, 0, kClientWidthTwips, kClientHeightTwips)).size());
        const auto place = [&](QWidget *widget, QStringView name) {
            const ControlSpec *spec = findControl(name);
            widget->setGeometry(twipsToPixels(spec->twips));
            widget->setFont(font(spec->font));
        };
        for (QLabel *label : {&english, &chinese}) {
            label->setParent(&window);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setAutoFillBackground(true);
        }
        place(&english, u"LabelEnglish");
        place(&chinese, u"LabelChinese");
        // Shown as the study window shows it at start (the English alone).
        chinese.setVisible(findControl(u"LabelChinese")->visibleAtStart);
        picture.setParent(&window);
        place(&picture, u"Image1");
        area = findControl(u"Image1")->twips;
        window.show();
        QCoreApplication::processEvents();
    }

    // Reverses the bits of the first 72 bytes in place: one read, one write.
    static bool toggle(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        unsigned char head[scrambler::kScrambledHeadLength];
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        bool ok = got > 0;
        if (ok) {
            for (ssize_t i = 0; i < got; ++i)
                head[i] = scrambler::reverseBits(head[i]);
            ok = ::pwrite(fd, head, static_cast<size_t>(got), 0) == got;
        }
        ::close(fd);
        return ok;
    }

    // One step, painted; false when a flip or the decode fails.
    bool step()
    {
        const std::size_t previous = current;
        current = (current + 1) % pictures.size();
        const bool flipped = toggle(pictures[previous]) && toggle(voices[previous]) && toggle(pictures[current]) &&
                             toggle(voices[current]);
        QImageReader reader(QFile::decodeName(pictures[current]));
        const QSize stored = reader.size();
        if (stored.isEmpty())
            return false;
        const study_window::PictureSize fitted = study_window::fitPicture(float(area.width()), float(area.height()),
                                                                          double(stored.height()) / stored.width());
        const QSize shown(study_window::twipsToPixels(fitted.width), study_window::twipsToPixels(fitted.height));
        picture.resize(shown);
        reader.setScaledSize(shown);
        const QImage decoded = reader.read();
        picture.setPicture(decoded);
        english.setText(texts[current].first);
        chinese.setText(texts[current].second);
        QCoreApplication::processEvents();
        return flipped && stored == kPictureSize && decoded.size() == shown;
    }

    QTemporaryDir folder;
    std::vector<QByteArray> pictures;
    std::vector<QByteArray> voices;
    std::vector<std::pair<QString, QString>> texts;
    std::size_t current = 0;
    QWidget window;
    QLabel english;
    QLabel chinese;
    FloorPicture picture;
    QRect area; // the picture's area, in twips
    QString error;
};

// One floor per repetition would copy the files a thousand times: keep one.

// One floor for all steps: the copies are made once.
std::unique_ptr<StepFloor> g_floor;

// Each repetition takes one step of the study window and, right after it, one
// step of its floor, so that both see the same state of the machine.
void wordStep(benchmark::State &state)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    if (!g_floor)
        g_floor = std::make_unique<StepFloor>(g_options.library, f->library);
    if (!g_floor->error.isEmpty()) {
        state.SkipWithError(g_floor->error.toStdString().c_str());
        return;
    }
    // The same library read-only, stepped right after the in-place window.
    if (!g_readOnlyStudy)
        g_readOnlyStudy = std::make_unique<StudyFixture>(g_options.library, folder::AccessMode::ReadOnly);
    if (!g_readOnlyStudy->error.isEmpty()) {
        state.SkipWithError(g_readOnlyStudy->error.toStdString().c_str());
        return;
    }
    // And the library whose media folders hold 100,000 entries each.
    if (!g_options.full.isEmpty() && !g_fullStudy)
        g_fullStudy = std::make_unique<StudyFixture>(g_options.full);
    if (g_fullStudy && !g_fullStudy->error.isEmpty()) {
        state.SkipWithError(g_fullStudy->error.toStdString().c_str());
        return;
    }
    QPushButton *next = f->window.cmdNext();
    QPushButton *readOnlyNext = g_readOnlyStudy->window.cmdNext();
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        next->click();
        const qint64 handled = ShownProbe::monotonicNanoseconds();
        // The paint the click asked for.
        QCoreApplication::processEvents();
        const qint64 painted = ShownProbe::monotonicNanoseconds();
        readOnlyNext->click();
        const qint64 readOnlyHandled = ShownProbe::monotonicNanoseconds();
        QCoreApplication::processEvents();
        const qint64 readOnlyPainted = ShownProbe::monotonicNanoseconds();
        state.counters["readOnlyStep_ms"] = secondsBetween(painted, readOnlyHandled) * 1e3;
        const bool ok = g_floor->step();
        const qint64 floorEnd = ShownProbe::monotonicNanoseconds();
        state.counters["floor_ms"] = secondsBetween(readOnlyPainted, floorEnd) * 1e3;
        if (!ok) {
            state.SkipWithError("a flip or the decode of the floor failed");
            return;
        }
        state.SetIterationTime(secondsBetween(start, handled));
        state.counters["step_ms"] = secondsBetween(start, handled) * 1e3;
        state.counters["painted_ms"] = secondsBetween(start, painted) * 1e3;
        if (g_fullStudy) {
            const qint64 fullStart = ShownProbe::monotonicNanoseconds();
            g_fullStudy->window.cmdNext()->click();
            const qint64 fullHandled = ShownProbe::monotonicNanoseconds();
            QCoreApplication::processEvents();
            const qint64 fullPainted = ShownProbe::monotonicNanoseconds();
            state.counters["fullFoldersStep_ms"] = secondsBetween(fullStart, fullHandled) * 1e3;
            state.counters["fullFoldersPainted_ms"] = secondsBetween(fullStart, fullPainted) * 1e3;
        }
    }
    if (f->window.Image1()->pictureSize() != kPictureSize ||
        g_readOnlyStudy->window.Image1()->pictureSize() != kPictureSize)
        state.SkipWithError("the step showed no picture");
}

// The pages the two late units' reads through the word table's index take
// (kLateUnit - 1, then kLateUnit), or why there are none.
std::optional<std::pair<TablePages, TablePages>> lateUnitPages(const QString &database, QString *error)
{
    const QString unitColumn = QStringLiteral("UnitID");
    auto before = indexedReadPages(database, kBigWordTable, unitColumn, kLateUnit - 1, error);
    auto late = indexedReadPages(database, kBigWordTable, unitColumn, kLateUnit, error);
    if (!before || !late)
        return std::nullopt;
    return std::pair(std::move(*before), std::move(*late));
}

// loadUnit of units near the end of the big book, beside a plain read of the
// word table's data pages (the least work a scan of it does), one read of the
// pages its read through the index takes (root, leaves, the unit's data
// pages), and a libmdb scan.
void unitLoad(benchmark::State &state)
{
    StudyFixture *f = study(state);
    if (!f)
        return;
    // The database lies clear while the study window has it open.
    const QString database = QDir(g_options.library).filePath(layout::kDatabaseFileName);
    QString pagesError;
    const auto table = largestTablePages(database, &pagesError);
    if (!table || table->table != kBigWordTable) {
        state.SkipWithError(table ? "the largest table is not the big book's" : pagesError.toStdString().c_str());
        return;
    }
    const auto unitPages = lateUnitPages(database, &pagesError);
    if (!unitPages) {
        state.SkipWithError(pagesError.toStdString().c_str());
        return;
    }
    // One repetition per call: the unit last loaded is remembered across them.
    static int unit = kLateUnit - 1;
    for (auto _ : state) {
        const qint64 start = ShownProbe::monotonicNanoseconds();
        // Two late units in turn: the unit already loaded would not be read again.
        unit = unit == kLateUnit ? kLateUnit - 1 : kLateUnit;
        const auto error = f->library.loadUnit(1, static_cast<qint16>(unit));
        const qint64 loaded = ShownProbe::monotonicNanoseconds();
        QString scanError;
        const auto scan = plainScan(database, kBigWordTable, &scanError);
        const qint64 scanned = ShownProbe::monotonicNanoseconds();
        if (error || !scan) {
            state.SkipWithError((error ? error->message : scanError).toStdString().c_str());
            return;
        }
        if (scan->rows != static_cast<long>(kBigUnits) * kWordsPerUnit) {
            state.SkipWithError("the plain scan read another number of rows");
            return;
        }
        benchmark::DoNotOptimize(scan->textBytes);
        const qint64 read = readPlainPages(database, *table);
        const qint64 pagesRead = ShownProbe::monotonicNanoseconds();
        const TablePages &ofUnit = unit == kLateUnit ? unitPages->second : unitPages->first;
        const qint64 unitRead = readPlainPages(database, ofUnit);
        const qint64 unitPagesRead = ShownProbe::monotonicNanoseconds();
        if (read <= 0 || unitRead <= 0) {
            state.SkipWithError("the plain read of the table's pages failed");
            return;
        }
        state.SetIterationTime(secondsBetween(start, loaded));
        state.counters["loadUnit_ms"] = secondsBetween(start, loaded) * 1e3;
        state.counters["plainScan_ms"] = secondsBetween(loaded, scanned) * 1e3;
        state.counters["plainPages_ms"] = secondsBetween(scanned, pagesRead) * 1e3;
        state.counters["unitPages_ms"] = secondsBetween(pagesRead, unitPagesRead) * 1e3;
        state.counters["unitPages"] = static_cast<double>(ofUnit.pages.size());
        state.counters["unitPageReads"] = static_cast<double>(pageRuns(ofUnit));
        state.counters["tablePages"] = static_cast<double>(table->pages.size());
        state.counters["pageReads"] = static_cast<double>(pageRuns(*table));
    }
    if (f->library.wordCount() != kWordsPerUnit || f->library.word(1).English != bigBookEnglish(unit, 1))
        state.SkipWithError("loadUnit loaded other words than those of the unit");
}

// ---------------------------------------------------------------------------
// Whole processes: start-up to the first word shown, and peak memory.

struct ProcessRun
{
    bool ok = false;
    QString error;
    double shownSeconds = 0.0; // from just before the spawn to the first word shown
    double exitSeconds = 0.0;  // to the end of the process
    double closeSeconds = 0.0; // from the window's close to the end of the process
    double peakResidentMegabytes = 0.0;
    double pssMegabytes = 0.0;          // at the probe's "done"
    double privateDirtyMegabytes = 0.0; // at the probe's "done"
};

// Where a started process shows its window: Qt's offscreen platform, or an X
// display (xcb).
struct Platform
{
    const char *suffix; // of the counters: "" offscreen, "X" on the X display
    QByteArray qpa;
    QByteArray display;
};

Platform offscreen()
{
    return {"", "offscreen", {}};
}
Platform xDisplay()
{
    return {"X", "xcb", g_options.display.toLocal8Bit()};
}

// This process's environment with the platform's QT_QPA_PLATFORM and DISPLAY.
std::vector<QByteArray> environmentFor(const Platform &platform)
{
    std::vector<QByteArray> variables;
    for (char **v = environ; *v; ++v) {
        if (std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*v, "DISPLAY=", 8) != 0)
            variables.emplace_back(*v);
    }
    variables.push_back("QT_QPA_PLATFORM=" + platform.qpa);
    if (!platform.display.isEmpty())
        variables.push_back("DISPLAY=" + platform.display);
    return variables;
}

struct Spawned
{
    pid_t pid = 0;
    int output = -1; // the read end of its stdout, or -1
    QString error;
};

// Starts `program` with its stdout on a pipe (when `captureOutput`) or thrown away.
Spawned spawn(const QString &program, const QStringList &arguments, const Platform &platform, bool captureOutput)
{
    Spawned spawned;
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        spawned.error = QStringLiteral("cannot make a pipe");
        return spawned;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = environmentFor(platform);
    std::vector<char *> envp;
    for (QByteArray &v : environment)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const int failed = posix_spawn(&spawned.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput)
        ::close(pipeFds[1]);
    if (failed != 0) {
        if (captureOutput)
            ::close(pipeFds[0]);
        spawned.error =
            QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(failed)));
        return spawned;
    }
    spawned.output = captureOutput ? pipeFds[0] : -1;
    return spawned;
}

ProcessRun runProbe(const QString &program, const QStringList &arguments, const Platform &platform)
{
    ProcessRun run;
    const qint64 start = ShownProbe::monotonicNanoseconds();
    const Spawned spawned = spawn(program, arguments, platform, true);
    if (!spawned.error.isEmpty()) {
        run.error = spawned.error;
        return run;
    }
    const pid_t pid = spawned.pid;
    int pipeFds[1] = {spawned.output};

    QByteArray output;
    bool timedOut = false;
    for (;;) {
        pollfd waiting{pipeFds[0], POLLIN, 0};
        // A message box that nobody closes would wait for ever.
        if (::poll(&waiting, 1, 120000) <= 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const qint64 end = ShownProbe::monotonicNanoseconds();

    qint64 shown = 0;
    qint64 done = 0;
    qint64 peakKilobytes = 0;
    qint64 pssKilobytes = 0;
    qint64 dirtyKilobytes = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("pss_kb "))
            pssKilobytes = line.mid(7).toLongLong();
        else if (line.startsWith("private_dirty_kb "))
            dirtyKilobytes = line.mid(17).toLongLong();
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("done "))
            done = line.mid(5).toLongLong();
        else if (line.startsWith("peak_kb "))
            peakKilobytes = line.mid(8).toLongLong();
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || shown == 0 || peakKilobytes == 0) {
        run.error = QStringLiteral("%1 %2 %3")
                        .arg(program, arguments.join(u' '),
                             timedOut ? QStringLiteral("did not end within two minutes")
                                      : QStringLiteral("did not show its window and end cleanly"));
        return run;
    }
    run.ok = true;
    run.shownSeconds = secondsBetween(start, shown);
    run.exitSeconds = secondsBetween(start, end);
    run.closeSeconds = done == 0 ? 0.0 : secondsBetween(done, end);
    run.peakResidentMegabytes = static_cast<double>(peakKilobytes) / 1024.0;
    run.pssMegabytes = static_cast<double>(pssKilobytes) / 1024.0;
    run.privateDirtyMegabytes = static_cast<double>(dirtyKilobytes) / 1024.0;
    return run;
}

QString benchProgram(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1StringView(name));
}

struct Started
{
    std::string name; // of the counters: name + "_ms", name + "Close_ms"; name + "_MB", "Pss_MB", "Dirty_MB"
    const char *program;
    QStringList arguments;
    bool closeCounter = false; // the time from the window's close to the process's end
};

// Each repetition starts every process once, in turn.
void processes(benchmark::State &state, const std::vector<Started> &started, bool memory, const Platform &platform)
{
    releaseStudy();
    for (auto _ : state) {
        double first = 0.0;
        for (const Started &s : started) {
            const ProcessRun run = runProbe(benchProgram(s.program), s.arguments, platform);
            if (!run.ok) {
                state.SkipWithError(run.error.toStdString().c_str());
                return;
            }
            const std::string name = s.name + platform.suffix;
            if (memory) {
                state.counters[name + "_MB"] = run.peakResidentMegabytes;
                state.counters[name + "Pss_MB"] = run.pssMegabytes;
                state.counters[name + "Dirty_MB"] = run.privateDirtyMegabytes;
            } else {
                state.counters[name + "_ms"] = run.shownSeconds * 1e3;
            }
            if (s.closeCounter)
                state.counters[name + "Close_ms"] = run.closeSeconds * 1e3;
            if (&s == &started.front())
                first = run.shownSeconds;
        }
        state.SetIterationTime(first);
    }
}

// The real lexivox binary (and the same-content floor, told to stay) started
// on the X display, its first paint watched from outside; then ended as a
// request to end would end it.
struct Watched
{
    std::string name;
    const char *program;
    QStringList arguments;
};

void watchedFromOutside(benchmark::State &state, const std::vector<Watched> &watched)
{
    releaseStudy();
    const Platform platform = xDisplay();
    for (auto _ : state) {
        double first = 0.0;
        for (const Watched &w : watched) {
            const qint64 start = ShownProbe::monotonicNanoseconds();
            const Spawned spawned = spawn(benchProgram(w.program), w.arguments, platform, false);
            if (!spawned.error.isEmpty()) {
                state.SkipWithError(spawned.error.toStdString().c_str());
                return;
            }
            const OutsideWatch seen = watchFirstPaint(g_options.display, spawned.pid, 700, 60000);
            ::kill(spawned.pid, SIGTERM);
            int status = 0;
            ::waitpid(spawned.pid, &status, 0);
            if (!seen.ok || seen.paintedNs == 0) {
                state.SkipWithError(
                    (seen.error.isEmpty() ? QStringLiteral("no paint seen") : seen.error).toStdString().c_str());
                return;
            }
            state.counters[w.name + "_ms"] = secondsBetween(start, seen.paintedNs) * 1e3;
            state.counters[w.name + "Mapped_ms"] = secondsBetween(start, seen.mappedNs) * 1e3;
            state.counters[w.name + "Poll_ms"] = seen.meanPollMs;
            if (&w == &watched.front())
                first = secondsBetween(start, seen.paintedNs);
        }
        state.SetIterationTime(first);
    }
}

// What the same-content floor shows for a library: its book names, the units of
// the book it opens on, that unit's first word and its picture (as a clear
// 640 x 480 JPEG), read once here, read-only, into plain lines in `folder`.
// Returns the file's path, or an error message after "error: ".
QString writeSameContent(const QString &library, const QString &folder, const QString &name)
{
    library::WordLibrary words(openFolder(library), folder::AccessMode::ReadOnly,
                               folder::readLibrarySettings(library, library).password.value_or(QString()));
    if (auto error = words.openLibrary())
        return u"error: "_s + error->message;
    const qint16 book = std::max<qint16>(words.currentBook(), 1);
    if (auto error = words.loadUnit(book, 1))
        return u"error: "_s + error->message;
    if (words.wordCount() < 1)
        return u"error: the first unit of %1 has no words"_s.arg(library);
    QStringList books;
    for (const library::BookEntry &entry : words.books())
        books.append(entry.BookName);
    QStringList units;
    for (const library::UnitEntry &entry : words.units())
        units.append(entry.UnitCaption);
    const library::WordEntry &first = words.word(1);
    words.setCurrentWord(1);
    (void)words.selectCurrentWord();
    const auto bytes = words.pictureBytes();
    QImage picture = bytes ? QImage::fromData(*bytes) : QImage();
    if (picture.isNull())
        return u"error: the first word of %1 has no picture"_s.arg(library);
    if (picture.size() != kPictureSize)
        picture = picture.scaled(kPictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString picturePath = QDir(folder).filePath(name + u".jpg"_s);
    if (!picture.save(picturePath, "JPEG", 85))
        return u"error: cannot write %1"_s.arg(picturePath);
    // Plain lines: the floor reads them without a parser.
    const QStringList lines =
        QStringList{first.English, first.Chinese, picturePath, QString::number(books.size())} + books + units;
    for (const QString &line : lines) {
        if (line.contains(u'\n'))
            return u"error: a text of %1 holds a line break"_s.arg(library);
    }
    const QString path = QDir(folder).filePath(name + u".txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((lines.join(u'\n') + u'\n').toUtf8()) < 0)
        return u"error: cannot write %1"_s.arg(path);
    return path;
}

// lexivox-library dump of the big library's largest table beside mdb-export
// of the same table, both reading one clear copy of its database.
struct DumpSetup
{
    QString database; // the clear copy
    QString table;
    QString password;
    QString error;
};

DumpSetup prepareDump(const QString &library)
{
    static QTemporaryDir folder;
    DumpSetup setup;
    setup.database = folder.filePath(layout::kDatabaseFileName);
    setup.password = folder::readLibrarySettings(library, library).password.value_or(QString());
    QFile::remove(setup.database);
    if (!folder.isValid() || !QFile::copy(QDir(library).filePath(layout::kDatabaseFileName), setup.database) ||
        !scrambler::flipPath(setup.database, scrambler::Form::Clear).ok()) {
        setup.error = QStringLiteral("cannot make a clear copy of the big library's database");
        return setup;
    }
    const QString connection = jet::buildConnectionString(setup.password, setup.database);
    const auto tables = jet::listTables(connection);
    int most = -1;
    for (const QString &table : tables ? tables.value() : QStringList()) {
        const auto recordset = jet::createRecordset();
        if (!recordset->open(table, connection) && recordset->recordCount() > most) {
            most = recordset->recordCount();
            setup.table = table;
        }
    }
    if (setup.table.isEmpty())
        setup.error = QStringLiteral("the big library's tables cannot be read");
    return setup;
}

// Seconds from start to end of a process whose output is thrown away; negative when it fails.
double timedRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void dumpTable(benchmark::State &state, const DumpSetup &setup)
{
    if (!setup.error.isEmpty()) {
        state.SkipWithError(setup.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const double dump =
            timedRun(benchProgram("lexivox-library"), {QStringLiteral("dump"), setup.database, setup.table,
                                                       QStringLiteral("--password"), setup.password});
        const double exported = timedRun(QStringLiteral("mdb-export"), {setup.database, setup.table});
        if (dump < 0 || exported < 0) {
            state.SkipWithError("lexivox-library dump or mdb-export failed");
            return;
        }
        state.counters["dump_ms"] = dump * 1e3;
        state.counters["mdbExport_ms"] = exported * 1e3;
        state.SetIterationTime(dump);
    }
}

// ---------------------------------------------------------------------------
// Instruction counts: the same work as the timed figures, counted by callgrind.

// The instruction figures, by counter name.
std::map<std::string, double> g_instructions;
// The same-content floors' files, written before anything is measured.
QString g_demoContent;
QString g_bigContent;

// Inside callgrind (--count-regions): word steps with their paint beside the
// painting floor's steps, then unit loads beside the one read of the table's
// pages, each a counted region.
int countRegionsHere()
{
    if (!underCallgrind()) {
        std::fprintf(stderr, "lexivox-bench: --count-regions runs under callgrind only\n");
        return 2;
    }
    StudyFixture study(g_options.library);
    if (!study.error.isEmpty()) {
        std::fprintf(stderr, "lexivox-bench: %s\n", qPrintable(study.error));
        return 1;
    }
    StepFloor floor(g_options.library, study.library);
    if (!floor.error.isEmpty()) {
        std::fprintf(stderr, "lexivox-bench: %s\n", qPrintable(floor.error));
        return 1;
    }
    QPushButton *next = study.window.cmdNext();
    for (int i = 0; i < g_options.countedSteps; ++i) {
        startRegion();
        next->click();
        QCoreApplication::processEvents();
        endRegion("step");
        startRegion();
        const bool ok = floor.step();
        endRegion("stepFloor");
        if (!ok)
            return 1;
    }
    const QString database = QDir(g_options.library).filePath(layout::kDatabaseFileName);
    QString pagesError;
    const auto table = largestTablePages(database, &pagesError);
    const auto unitPages = lateUnitPages(database, &pagesError);
    if (!table || !unitPages)
        return 1;
    for (int i = 0; i < g_options.countedSteps; ++i) {
        const int unit = i % 2 ? kLateUnit - 1 : kLateUnit;
        startRegion();
        const auto error = study.library.loadUnit(1, static_cast<qint16>(unit));
        endRegion("unitLoad");
        startRegion();
        const qint64 read = readPlainPages(database, *table);
        endRegion("unitLoadFloor");
        startRegion();
        const qint64 unitRead = readPlainPages(database, unit == kLateUnit ? unitPages->second : unitPages->first);
        endRegion("unitPagesFloor");
        if (error || read <= 0 || unitRead <= 0)
            return 1;
    }
    return 0;
}

QProcessEnvironment environmentOf(const Platform &platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform.qpa));
    if (!platform.display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(platform.display));
    return environment;
}

// Start-up to the first painted window of the program and its same-content
// floor (one run each: the counts barely move), then the counted regions.
void countInstructions(const QString &demoContent, const QString &bigContent)
{
    releaseStudy();
    g_floor.reset();
    const Platform platform = g_options.display.isEmpty() ? offscreen() : xDisplay();
    const QProcessEnvironment environment = environmentOf(platform);
    const QString exitWhenShown = QStringLiteral("--exit-when-shown");
    const struct
    {
        const char *name;
        const char *program;
        QString argument;
    } startUps[] = {{"startUpDemo", "lexivox-bench-probe", g_options.demo},
                    {"sameDemo", "lexivox-bench-same-content", demoContent},
                    {"startUpBig", "lexivox-bench-probe", g_options.library},
                    {"sameBig", "lexivox-bench-same-content", bigContent}};
    for (const auto &s : startUps) {
        QString error;
        const double count = countProgram(benchProgram(s.program), {exitWhenShown, s.argument}, environment, &error);
        std::printf("instructions: %-12s %.0f %s\n", s.name, count, qPrintable(error));
        std::fflush(stdout);
        if (count > 0)
            g_instructions[s.name] = count / 1e6;
    }
    QString error;
    const auto regions = countRegions(QCoreApplication::applicationFilePath(),
                                      {QStringLiteral("--count-regions"), QStringLiteral("--library"),
                                       g_options.library, QStringLiteral("--demo"), g_options.demo},
                                      environmentOf(offscreen()), &error);
    if (!error.isEmpty())
        std::printf("instructions: %s\n", qPrintable(error));
    for (const auto &[name, counts] : regions) {
        g_instructions[name] = medianOf(counts) / 1e6;
        std::printf("instructions: %-12s median %.0f of %zu\n", name.c_str(), medianOf(counts), counts.size());
    }
}

// ---------------------------------------------------------------------------
// Results.

struct Figure
{
    // statistic (median, p99, ...) -> counter -> value of the counter
    std::map<std::string, std::map<std::string, double>> counters;
    bool failed = false;
    std::string error;
};

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OutputOptions(OO_Tabular | OO_Color) : OO_Tabular) {}

    bool ReportContext(const Context &context) override
    {
        cpus = context.cpu_info.num_cpus;
        cyclesPerSecond = context.cpu_info.cycles_per_second;
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            Figure &figure = figures[run.run_name.function_name];
            if (run.error_occurred) {
                figure.failed = true;
                figure.error = run.error_message;
                continue;
            }
            if (run.run_type != Run::RT_Aggregate || run.aggregate_unit != benchmark::kTime)
                continue;
            for (const auto &[name, counter] : run.counters)
                figure.counters[run.aggregate_name][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Figure> figures;
    int cpus = 0;
    double cyclesPerSecond = 0.0;
};

struct Comparison
{
    const char *name;
    const char *benchmark;
    const char *statistic;
    const char *measured; // counters of the benchmark
    const char *floor;    // empty: an absolute limit, in `target`
    const char *unit;
    double target;    // the ratio the measured figure may reach (0: none)
    double allowance; // or, for memory: the megabytes it may lie above its floor
};

const Comparison kComparisons[] = {
    {"word step (median)", "WordStep", "median", "step_ms", "floor_ms", "ms", 1.5, 0},
    {"word step (99th percentile)", "WordStep", "p99", "step_ms", "", "ms", 16.0, 0},
    {"word step with paint (median)", "WordStep", "median", "painted_ms", "floor_ms", "ms", 1.15, 0},
    {"step w/ paint, 100,000-entry folders", "WordStep", "median", "fullFoldersPainted_ms", "floor_ms", "ms", 1.15, 0},
    {"step w/ paint, big vs small folders", "WordStep", "median", "fullFoldersPainted_ms", "painted_ms", "ms", 0, 0},
    {"read-only step vs in place (median)", "WordStep", "median", "readOnlyStep_ms", "step_ms", "ms", 0, 0},
    {"read-only step (99th percentile)", "WordStep", "p99", "readOnlyStep_ms", "", "ms", 0, 0},
    {"word step with paint (99th pct.)", "WordStep", "p99", "painted_ms", "", "ms", 0, 0},
    {"unit load vs plain page read", "UnitLoad", "median", "loadUnit_ms", "plainPages_ms", "ms", 1.5, 0},
    {"unit load vs libmdb scan", "UnitLoad", "median", "loadUnit_ms", "plainScan_ms", "ms", 0, 0},
    // The unit's rows are read through the word table's index: beside one read
    // of the pages that takes, without a target.
    {"unit load vs one read of its pages", "UnitLoad", "median", "loadUnit_ms", "unitPages_ms", "ms", 0, 0},
    {"dump of the largest table vs mdb-export", "Dump", "median", "dump_ms", "mdbExport_ms", "ms", 1.2, 0},
    // Start-up to the first word's paint, against the same-content floor; the
    // targets hold on the X display.
    {"start-up, demo, Xvfb", "StartUpX", "median", "demoX_ms", "sameDemoX_ms", "ms", 1.05, 0},
    {"start-up, big, Xvfb", "StartUpX", "median", "bigX_ms", "sameBigX_ms", "ms", 1.05, 0},
    {"start-up, big, full folders, Xvfb", "StartUpX", "median", "bigFullFoldersX_ms", "sameBigX_ms", "ms", 1.05, 0},
    {"start-up, demo, Xvfb, from outside", "StartUpOutside", "median", "demoOutside_ms", "sameDemoOutside_ms", "ms",
     1.05, 0},
    {"start-up, big, Xvfb, from outside", "StartUpOutside", "median", "bigOutside_ms", "sameBigOutside_ms", "ms", 1.05,
     0},
    // The same figures in instructions (callgrind, one run each; Xvfb when
    // there is a display): start-up to the first painted window, a word step
    // with its paint, a unit load; in millions of instructions (MI). The read of
    // the table's pages is nearly all in the kernel, which callgrind does not
    // count: the unit load's count is shown beside it without a target (its
    // target holds in time).
    {"start-up, demo, instructions", "Instructions", "count", "startUpDemo", "sameDemo", "MI", 1.15, 0},
    {"start-up, big, instructions", "Instructions", "count", "startUpBig", "sameBig", "MI", 1.15, 0},
    {"word step with paint, instructions", "Instructions", "median", "step", "stepFloor", "MI", 1.15, 0},
    {"unit load vs one read, instructions", "Instructions", "median", "unitLoad", "unitLoadFloor", "MI", 0, 0},
    {"unit load vs one read of its pages, instructions", "Instructions", "median", "unitLoad", "unitPagesFloor", "MI",
     0, 0},
    {"start-up, demo, offscreen", "StartUp", "median", "demo_ms", "sameDemo_ms", "ms", 0, 0},
    {"start-up, big, offscreen", "StartUp", "median", "big_ms", "sameBig_ms", "ms", 0, 0},
    {"start-up, big, full folders, offscreen", "StartUp", "median", "bigFullFolders_ms", "sameBig_ms", "ms", 0, 0},
    {"start-up, demo, vs bare window", "StartUp", "median", "demo_ms", "bareWindow_ms", "ms", 0, 0},
    {"start-up, big, vs bare window", "StartUp", "median", "big_ms", "bareWindow_ms", "ms", 0, 0},
    {"start-up, demo, Xvfb, vs bare window", "StartUpX", "median", "demoX_ms", "bareWindowX_ms", "ms", 0, 0},
    {"same-content floor vs bare, Xvfb", "StartUpX", "median", "sameDemoX_ms", "bareWindowX_ms", "ms", 0, 0},
    {"end after the close, demo library", "StartUp", "median", "demoClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    {"end after the close, big library", "StartUp", "median", "bigClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    {"end after the close, demo, spoken", "StartUp", "median", "demoSpokenClose_ms", "bareWindowClose_ms", "ms", 0, 0},
    // Memory after 1,000 steps: private dirty pages against the same-content
    // floor + 2 MB; PSS and the peak resident size beside them.
    {"private dirty at first paint, demo, Xvfb", "MemoryX", "median", "demoFirstPaintXDirty_MB", "sameDemoXDirty_MB",
     "MB", 0, 1},
    {"private dirty at first paint, big, Xvfb", "MemoryX", "median", "bigFirstPaintXDirty_MB", "sameBigXDirty_MB", "MB",
     0, 1},
    {"private dirty at first paint, demo", "Memory", "median", "demoFirstPaintDirty_MB", "sameDemoDirty_MB", "MB", 0,
     1},
    {"private dirty at first paint, big", "Memory", "median", "bigFirstPaintDirty_MB", "sameBigDirty_MB", "MB", 0, 1},
    {"private dirty, big, 1000 steps, Xvfb", "MemoryX", "median", "bigXDirty_MB", "sameBigXDirty_MB", "MB", 0, 2},
    {"PSS, big, 1000 steps, Xvfb", "MemoryX", "median", "bigXPss_MB", "sameBigXPss_MB", "MB", 0, 0},
    {"peak RSS, big, 1000 steps, Xvfb", "MemoryX", "median", "bigX_MB", "sameBigX_MB", "MB", 0, 0},
    {"private dirty, big, 1000 steps", "Memory", "median", "bigDirty_MB", "sameBigDirty_MB", "MB", 0, 2},
    {"PSS, big, 1000 steps", "Memory", "median", "bigPss_MB", "sameBigPss_MB", "MB", 0, 0},
    {"peak RSS, big, 1000 steps", "Memory", "median", "big_MB", "sameBig_MB", "MB", 0, 0},
    // The bare window's old allowance (+15 MB) is kept as information only: a
    // bare window does none of the window's visible work.
    {"peak RSS, big, vs bare window", "Memory", "median", "big_MB", "bareWindow_MB", "MB", 0, 0},
    {"private dirty, bare window", "Memory", "median", "bareWindowDirty_MB", "", "MB", 0, 0},
    // No growth from 1,000 to 10,000 steps (half a megabyte of noise allowed).
    {"private dirty, 10000 vs 1000 steps", "MemoryGrowth", "median", "big10000StepsXDirty_MB", "big1000StepsXDirty_MB",
     "MB", 0, 0.5},
    {"PSS, 10000 vs 1000 steps", "MemoryGrowth", "median", "big10000StepsXPss_MB", "big1000StepsXPss_MB", "MB", 0, 0},
};

bool value(const CollectingReporter &reporter, const char *benchmark, const char *statistic, const char *counter,
           double *out)
{
    if (std::strcmp(benchmark, "Instructions") == 0) {
        const auto at = g_instructions.find(counter);
        if (at == g_instructions.end() || at->second <= 0)
            return false;
        *out = at->second;
        return true;
    }
    const auto figure = reporter.figures.find(benchmark);
    if (figure == reporter.figures.end() || figure->second.failed)
        return false;
    const auto values = figure->second.counters.find(statistic);
    if (values == figure->second.counters.end())
        return false;
    const auto at = values->second.find(counter);
    if (at == values->second.end())
        return false;
    *out = at->second;
    return true;
}

int report(const CollectingReporter &reporter)
{
    QJsonArray comparisons;
    int missed = 0;
    std::printf("\n%-34s %12s %12s %8s  %-18s\n", "figure", "measured", "floor", "ratio", "target");
    for (const Comparison &c : kComparisons) {
        const bool relative = *c.floor != 0;
        const bool hasTarget = c.target > 0 || c.allowance > 0;
        QJsonObject entry{{QStringLiteral("figure"), QString::fromUtf8(c.name)},
                          {QStringLiteral("benchmark"), QString::fromUtf8(c.benchmark)},
                          {QStringLiteral("statistic"), QString::fromUtf8(c.statistic)},
                          {QStringLiteral("measured_counter"), QString::fromUtf8(c.measured)},
                          {QStringLiteral("unit"), QString::fromUtf8(c.unit)}};
        double measured = 0.0;
        double floor = 0.0;
        if (!value(reporter, c.benchmark, c.statistic, c.measured, &measured) ||
            (relative && (!value(reporter, c.benchmark, c.statistic, c.floor, &floor) || floor <= 0.0))) {
            std::printf("%-34s %12s %12s %8s  %-18s %s\n", c.name, "-", "-", "-", "", "not measured");
            entry.insert(QStringLiteral("met"), QJsonValue());
            comparisons.append(entry);
            missed += hasTarget;
            continue;
        }
        char target[40] = "";
        bool met = true;
        if (c.allowance > 0) {
            met = measured <= floor + c.allowance;
            std::snprintf(target, sizeof target, "<= floor + %g %s", c.allowance, c.unit);
            entry.insert(QStringLiteral("target_allowance"), c.allowance);
        } else if (c.target > 0 && relative) {
            met = measured / floor <= c.target;
            std::snprintf(target, sizeof target, "<= %.2f x", c.target);
            entry.insert(QStringLiteral("target_ratio"), c.target);
        } else if (c.target > 0) {
            met = measured < c.target;
            std::snprintf(target, sizeof target, "< %.0f %s", c.target, c.unit);
            entry.insert(QStringLiteral("target_limit"), c.target);
        }
        missed += hasTarget && !met;
        const char *verdict = !hasTarget ? "" : met ? "met" : "MISSED";
        entry.insert(QStringLiteral("measured"), measured);
        if (relative) {
            const double ratio = measured / floor;
            std::printf("%-34s %9.3f %-2s %9.3f %-2s %7.2fx  %-18s %s\n", c.name, measured, c.unit, floor, c.unit,
                        ratio, target, verdict);
            entry.insert(QStringLiteral("floor_counter"), QString::fromUtf8(c.floor));
            entry.insert(QStringLiteral("floor"), floor);
            entry.insert(QStringLiteral("ratio"), ratio);
        } else {
            std::printf("%-34s %9.3f %-2s %12s %8s  %-18s %s\n", c.name, measured, c.unit, "", "", target, verdict);
        }
        entry.insert(QStringLiteral("met"), hasTarget ? QJsonValue(met) : QJsonValue());
        comparisons.append(entry);
    }

    QJsonObject benchmarks;
    for (const auto &[name, figure] : reporter.figures) {
        QJsonObject entry;
        for (const auto &[statistic, counters] : figure.counters) {
            QJsonObject values;
            for (const auto &[counter, v] : counters)
                values.insert(QString::fromStdString(counter), v);
            entry.insert(QString::fromStdString(statistic), values);
        }
        if (figure.failed)
            entry.insert(QStringLiteral("error"), QString::fromStdString(figure.error));
        benchmarks.insert(QString::fromStdString(name), entry);
    }
    const QJsonObject machine{{QStringLiteral("os"), QSysInfo::prettyProductName()},
                              {QStringLiteral("cpus"), reporter.cpus},
                              {QStringLiteral("cpu_mhz"), std::round(reporter.cyclesPerSecond / 1e6)},
                              {QStringLiteral("qt"), QString::fromLatin1(qVersion())},
                              {QStringLiteral("platform"), QGuiApplication::platformName()}};
    const QJsonObject document{{QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                               {QStringLiteral("machine"), machine},
                               {QStringLiteral("steps"), g_options.steps},
                               {QStringLiteral("runs"), g_options.runs},
                               {QStringLiteral("comparisons"), comparisons},
                               {QStringLiteral("benchmarks"), benchmarks}};
    if (!g_options.json.isEmpty()) {
        QFile file(g_options.json);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0) {
            std::fprintf(stderr, "lexivox-bench: cannot write %s\n", qPrintable(g_options.json));
            return 1;
        }
        std::printf("\nResults written to %s\n", qPrintable(g_options.json));
    }
    if (missed)
        std::printf("%d target(s) missed or not measured.\n", missed);
    return 0;
}

bool takeOptions(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto text = [&] { return QString::fromLocal8Bit(argv[++i]); };
        if (std::strcmp(arg, "--library") == 0 && hasValue)
            g_options.library = QDir(text()).absolutePath();
        else if (std::strcmp(arg, "--demo") == 0 && hasValue)
            g_options.demo = QDir(text()).absolutePath();
        else if (std::strcmp(arg, "--full") == 0 && hasValue)
            g_options.full = QDir(text()).absolutePath();
        else if (std::strcmp(arg, "--display") == 0 && hasValue)
            g_options.display = text();
        else if (std::strcmp(arg, "--json") == 0 && hasValue)
            g_options.json = text();
        else if (std::strcmp(arg, "--steps") == 0 && hasValue)
            g_options.steps = text().toInt();
        else if (std::strcmp(arg, "--runs") == 0 && hasValue)
            g_options.runs = text().toInt();
        else if (std::strcmp(arg, "--count-regions") == 0)
            g_options.countMode = true;
        else if (std::strcmp(arg, "--no-instructions") == 0)
            g_options.instructions = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return !g_options.library.isEmpty() && !g_options.demo.isEmpty() && g_options.steps > 0 && g_options.runs > 0;
}

void registerBenchmarks()
{
    using benchmark::kMillisecond;
    auto p99 = [](const std::vector<double> &values) { return percentile99(values); };
    const QString demo = g_options.demo;
    const QString big = g_options.library;
    const QString steps = QString::number(g_options.steps);

    // One step per repetition: the median and the 99th percentile are those of
    // single steps.
    benchmark::RegisterBenchmark("WordStep", wordStep)
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.steps)
        ->ComputeStatistics("p99", p99)
        ->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("UnitLoad", unitLoad)
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.loads)
        ->ReportAggregatesOnly();

    // The same-content floors: what the window shows for each library, read
    // once before anything is measured.
    static QTemporaryDir contentFolder;
    const QString demoContent = writeSameContent(demo, contentFolder.path(), u"demo"_s);
    const QString bigContent = writeSameContent(big, contentFolder.path(), u"big"_s);
    g_demoContent = demoContent;
    g_bigContent = bigContent;
    for (const QString &content : {demoContent, bigContent}) {
        if (content.startsWith(u"error: "_s)) {
            std::fprintf(stderr, "lexivox-bench: %s\n", qPrintable(content.mid(7)));
            std::exit(1);
        }
    }

    const QString text = QStringLiteral("--text");
    const QString speak = QStringLiteral("--speak");
    const QString stay = QStringLiteral("--stay");
    const char *const bare = "lexivox-bench-bare-window";
    const char *const same = "lexivox-bench-same-content";
    const char *const probe = "lexivox-bench-probe";
    std::vector<Started> startUps{{"bareWindow", bare, {}, true},          {"bareWindowWithText", bare, {text}},
                                  {"sameDemo", same, {demoContent}, true}, {"sameBig", same, {bigContent}},
                                  {"demo", probe, {demo}, true},           {"big", probe, {big}, true}};
    if (!g_options.full.isEmpty())
        startUps.push_back({"bigFullFolders", probe, {g_options.full}});
    std::vector<Started> spoken = startUps;
    spoken.push_back({"demoSpoken", probe, {speak, demo}, true});
    const auto registerProcesses = [](const char *name, std::vector<Started> started, bool memory, Platform platform,
                                      int runs) {
        benchmark::RegisterBenchmark(
            name, [started, memory, platform](benchmark::State &s) { processes(s, started, memory, platform); })
            ->Unit(kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(runs)
            ->ReportAggregatesOnly();
    };
    registerProcesses("StartUp", spoken, false, offscreen(), g_options.runs);
    if (!g_options.display.isEmpty()) {
        registerProcesses("StartUpX", startUps, false, xDisplay(), g_options.runs);
        const std::vector<Watched> watched{{"demoOutside", "lexivox", {demo}},
                                           {"sameDemoOutside", same, {stay, demoContent}},
                                           {"bigOutside", "lexivox", {big}},
                                           {"sameBigOutside", same, {stay, bigContent}}};
        benchmark::RegisterBenchmark("StartUpOutside",
                                     [watched](benchmark::State &s) { watchedFromOutside(s, watched); })
            ->Unit(kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(g_options.runs)
            ->ReportAggregatesOnly();
    }

    const DumpSetup dump = prepareDump(big);
    benchmark::RegisterBenchmark("Dump", [dump](benchmark::State &s) { dumpTable(s, dump); })
        ->Unit(kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(g_options.runs)
        ->ReportAggregatesOnly();

    const QString stepsOption = QStringLiteral("--steps");
    // Memory right at the first paint (no step taken) beside the same-content
    // floors, and after the steps.
    const std::vector<Started> memories{{"bareWindow", bare, {}},
                                        {"bareWindowWithText", bare, {text}},
                                        {"sameDemo", same, {demoContent}},
                                        {"demoFirstPaint", probe, {demo}},
                                        {"sameBig", same, {bigContent}},
                                        {"bigFirstPaint", probe, {big}},
                                        {"big", probe, {stepsOption, steps, big}}};
    registerProcesses("Memory", memories, true, offscreen(), std::min(g_options.runs, 3));
    const Platform real = g_options.display.isEmpty() ? offscreen() : xDisplay();
    if (!g_options.display.isEmpty())
        registerProcesses("MemoryX", memories, true, real, std::min(g_options.runs, 3));
    // No growth from 1,000 to 10,000 steps, on the real display when there is one.
    const std::vector<Started> growth{{"big1000Steps", probe, {stepsOption, u"1000"_s, big}},
                                      {"big10000Steps", probe, {stepsOption, u"10000"_s, big}}};
    // Two runs: one run gives no median.
    registerProcesses("MemoryGrowth", growth, true, real, 2);
}

} // namespace

} // namespace lexivox::bench

int main(int argc, char *argv[])
{
    using namespace lexivox::bench;
    if (!takeOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: lexivox-bench --library BIG --demo DEMO [--json FILE] [--full BIG-FULL] [--display :N] "
                     "[--steps N] [--runs N] "
                     "[benchmark options]\n");
        return 2;
    }
    // The in-process window is measured offscreen and the recordings are never
    // heard; the started processes get their platform each (offscreen or the
    // X display) and inherit the silence.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");

    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    if (g_options.countMode)
        return countRegionsHere();
    registerBenchmarks();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    releaseStudy();
    g_floor.reset();
    if (g_options.instructions)
        countInstructions(g_demoContent, g_bigContent);
    benchmark::Shutdown();
    return report(reporter);
}

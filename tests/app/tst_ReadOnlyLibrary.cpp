// A library the program may not write: how the mode is chosen, and a study
// window stepped through every word of it with nothing on disk changing.
#include "support/BindMount.h"
#include "support/Checked.h"
#include "support/LibraryFixture.h"

#include "app/StudyRun.h"
#include "app/StudySession.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "folder/LibraryFolder.h"
#include "library/WordLibrary.h"
#include "study_window/ClickableWidgets.h"
#include "study_window/FormMain.h"
#include "support/ProgramRuns.h"
#include "support/RecordingAudioDevice.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace lexivox;
using namespace Qt::StringLiterals;
using folder::AccessMode;
using testsupport::fullSnapshot;
using testsupport::LibraryFixture;

namespace {

// The order matters: the tests step with Next and expect apple, pear, plum and then apple again.
const QStringList kWords = {u"apple"_s, u"pear"_s, u"plum"_s};

LibraryFixture threeWords()
{
    std::vector<testsupport::FixtureWord> words;
    for (const QString &english : kWords)
        words.push_back({english, u"水果"_s});
    LibraryFixture fixture = LibraryFixture::oneUnit(words);
    fixture.addMediaForEveryWord();
    return fixture;
}

void removeWriteBits(const QString &path)
{
    // setPermissions replaces the whole set, so naming only the read flags takes the write flags
    // away; the content and the folder stay as they are.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

// The two ways the files of the media folders are looked at: at once, as for
// folders of a few files, or on the check's own threads, as for folders of
// many thousands (forced here by calling every folder large).
folder::AccessOptions filesAtOnce()
{
    return {};
}
folder::AccessOptions filesOnThreads()
{
    folder::AccessOptions options;
    options.largeFolderBytes = 0;
    return options;
}

// Holds an access check before it lists anything, until opened or cancelled.
struct Gate
{
    std::atomic<bool> opened{false};

    folder::AccessOptions options()
    {
        folder::AccessOptions held = filesOnThreads();
        held.beforeListing = [this](const std::atomic<bool> &cancelled) {
            while (!opened && !cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        return held;
    }
};

// The bytes of a snapshot, without the times.
testsupport::FolderSnapshot bytesOf(const testsupport::TimedSnapshot &files)
{
    // Studying in place rewrites files and puts them back, which changes their times but not their
    // bytes; comparing such a run needs this weaker form.
    testsupport::FolderSnapshot bytes;
    for (const auto &[name, file] : files)
        bytes[name] = file.first;
    return bytes;
}

study_window::FormMain *shownStudyWindow()
{
    // Null until a study window is both built and shown, so a test can poll it. Windows that exist
    // but are hidden do not count.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<study_window::FormMain *>(window); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// Every lock file in `folder`.
// Whether another reader of the library may take its shared lock now.
bool readerMayLock(const QString &library)
{
    folder::InstanceLock reader(library, folder::LockMode::Shared, false);
    return reader.acquire() == folder::InstanceLock::Result::Acquired;
}

// Every lock file in `folder`.
QStringList lockFiles(const QString &folder)
{
    return QDir(folder).entryList({u"lexivox-*.lock"_s}, QDir::Files);
}

} // namespace

// Runs the same three-word library through the access check alone, through a session in each mode,
// and through the whole program run. The yardstick is a snapshot taken beforehand: while the mode
// is read-only or not settled, the folder must match it, times included; after a run in place the
// bytes must match again.
class TestReadOnlyLibrary : public QObject
{
    Q_OBJECT

private slots:
    void modeIsDecidedWithoutWriting_data();
    void modeIsDecidedWithoutWriting();
    void readOnlyMountIsReadOnly();
    void everyWordIsShownWithoutWriting_data();
    void everyWordIsShownWithoutWriting();
    void checkStoppedBeforeItListsDecidesNothing();
    void heldCheckGoesOnOnceReleased_data();
    void heldCheckGoesOnOnceReleased();
    void pendingLibraryWritesNothingUntilSettled_data();
    void pendingLibraryWritesNothingUntilSettled();
    void wordShownAgainWhenTheIndexReachesAnotherFile();
    void runOnLargeFoldersStartsPending_data();
    void runOnLargeFoldersStartsPending();
};

void TestReadOnlyLibrary::modeIsDecidedWithoutWriting_data()
{
    // A small script word for the test: "setting X" writes X as the readOnly value, the others
    // name what is marked or locked, and empty leaves the library as written.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");

    QTest::newRow("writable, no setting") << u""_s << false << u""_s;
    QTest::newRow("readOnly=false") << u"setting false"_s << false << u""_s;
    QTest::newRow("readOnly=true") << u"setting true"_s << true << u"readOnly=true"_s;
    QTest::newRow("readOnly=no") << u"setting no"_s << false << u""_s;
    QTest::newRow("readOnly=Yes") << u"setting Yes"_s << true << u"readOnly=Yes"_s;
    // A value that cannot be read as yes or no falls on the side that writes nothing, and the
    // reason says that it was not understood.
    QTest::newRow("readOnly=maybe: read-only to be safe") << u"setting maybe"_s << true << u"neither true nor false"_s;
    QTest::newRow("database marked read-only") << u"database"_s << true << u"dbEnglishword.mdb is marked read-only"_s;
    QTest::newRow("one recording marked read-only")
        << u"recording"_s << true << u"voice/pear.wav is marked read-only"_s;
    // Write bits, but the system refuses the write (even to root).
    QTest::newRow("one recording immutable") << u"immutable"_s << true << u"may not write"_s;
    // Root may write a folder whatever its permission bits say.
    const bool root = ::geteuid() == 0;
    QTest::newRow("folder not writable") << u"folder"_s << !root << (root ? u""_s : u"may not write the folder"_s);
}

void TestReadOnlyLibrary::modeIsDecidedWithoutWriting()
{
    QFETCH(QString, change);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    if (change.startsWith(u"setting "))
        CHECKED(testsupport::setReadOnlySetting(folder, change.mid(8)));
    else if (change == u"database")
        removeWriteBits(testsupport::databasePath(folder));
    else if (change == u"recording")
        removeWriteBits(testsupport::recordingPath(folder, u"pear"_s));
    else if (change == u"folder")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString pear = testsupport::recordingPath(folder, u"pear"_s);
    if (change == u"immutable" && QProcess::execute(u"chattr"_s, {u"+i"_s, pear}) != 0)
        QSKIP("chattr +i needs root and a file system with the flag");
    auto restore = qScopeGuard([&] {
        if (change == u"immutable")
            QProcess::execute(u"chattr"_s, {u"-i"_s, pear});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const auto before = fullSnapshot(folder);

    for (const folder::AccessOptions &options : {filesAtOnce(), filesOnThreads()}) {
        const folder::AccessDecision decision = folder::decideAccess(folder, options);
        QCOMPARE(decision.mode == AccessMode::ReadOnly, readOnly);
        QVERIFY2(decision.reason.contains(reason), qPrintable(decision.reason));
        QCOMPARE(fullSnapshot(folder), before);
    }
}

void TestReadOnlyLibrary::readOnlyMountIsReadOnly()
{
    if (::geteuid() != 0)
        QSKIP("making a read-only bind mount needs root");
    QTemporaryDir root;
    const QString source = root.filePath(u"source"_s);
    const QString mounted = root.filePath(u"mounted"_s);
    QVERIFY(!threeWords().write(source));
    testsupport::BindMount mount(source, mounted);
    if (!mount.bound())
        QSKIP("this machine does not allow bind mounts");
    QCOMPARE(folder::decideAccess(mounted).mode, AccessMode::InPlace);
    if (!mount.makeReadOnly())
        QSKIP("this machine does not allow making a bind mount read-only");
    const folder::AccessDecision decision = folder::decideAccess(mounted);
    QCOMPARE(decision.mode, AccessMode::ReadOnly);
    QVERIFY2(decision.reason.contains(u"mounted read-only"_s), qPrintable(decision.reason));
}

void TestReadOnlyLibrary::everyWordIsShownWithoutWriting_data()
{
    QTest::addColumn<bool>("scrambled"); // the files at rest; else found clear
    // clang-format off
    QTest::newRow("scrambled files") << true;
    QTest::newRow("files found clear") << false;
    // clang-format on
}

void TestReadOnlyLibrary::everyWordIsShownWithoutWriting()
{
    QFETCH(bool, scrambled);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    LibraryFixture fixture = threeWords();
    fixture.scramble = scrambled;
    QVERIFY(!fixture.write(folder));
    // The clear recordings, to compare with what the device is given.
    LibraryFixture clearFixture = threeWords();
    clearFixture.scramble = false;
    QVERIFY(!clearFixture.write(root.filePath(u"clear"_s)));
    const auto atRest = fullSnapshot(folder);

    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    library::WordLibrary wordLibrary(opened.value(), AccessMode::ReadOnly, testsupport::kFixturePassword);
    audio::RecordingAudioDevice device;
    study_window::FormMain window(wordLibrary, device);
    app::StudySession session(window);
    const auto loaded = session.load();
    QVERIFY2(!loaded, qPrintable(loaded ? loaded->message : QString()));
    window.show();

    for (int step = 0; step <= kWords.size(); ++step) {
        const QString english = kWords.at(step % kWords.size());
        QCOMPARE(wordLibrary.currentEnglish(), english);
        // The picture was decoded from the bytes made clear in memory.
        QVERIFY(window.Image1()->hasPicture());
        QCOMPARE(wordLibrary.recordingBytes(wordLibrary.currentMedia()).value_or(QByteArray()),
                 testsupport::readBytes(testsupport::recordingPath(root.filePath(u"clear"_s), english)));
        QCOMPARE(fullSnapshot(folder), atRest);
        window.onCmdNextClick();
    }
    window.close();
    session.unload();
    QVERIFY(!session.failed());
    QCOMPARE(fullSnapshot(folder), atRest);
}

void TestReadOnlyLibrary::checkStoppedBeforeItListsDecidesNothing()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    const auto atRest = fullSnapshot(folder);
    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    const scrambler::LibraryFiles files(opened.value());

    Gate gate;
    folder::AccessCheck check(*opened.value(), gate.options());
    bool told = false;
    check.whenDecided([&told](const folder::AccessDecision &) { told = true; });
    QVERIFY(!check.decision());
    // The exact spelling meanwhile.
    QCOMPARE(files.findWordPicture(u"pear"_s), testsupport::picturePath(folder, u"pear"_s));
    check.cancel();
    QVERIFY(!check.decision());
    QVERIFY(!told);
    // The lookups make their own index once the check is gone.
    QCOMPARE(files.findWordVoice(u"PEAR"_s), testsupport::recordingPath(folder, u"pear"_s));
    QCOMPARE(fullSnapshot(folder), atRest);
}

void TestReadOnlyLibrary::heldCheckGoesOnOnceReleased_data()
{
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("released") << u"release"_s;
    QTest::newRow("waited for") << u"wait"_s;
    // A spelling the folder does not hold needs the folder's index.
    QTest::newRow("a lookup that needs the index") << u"lookup"_s;
    // clang-format on
}

void TestReadOnlyLibrary::heldCheckGoesOnOnceReleased()
{
    QFETCH(QString, how);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    const scrambler::LibraryFiles files(opened.value());

    folder::AccessOptions options = filesOnThreads();
    options.heldUntilReleased = true;
    std::atomic<bool> listed{false};
    options.beforeListing = [&listed](const std::atomic<bool> &) { listed = true; };
    folder::AccessCheck check(*opened.value(), options);
    // Held: nothing listed and nothing decided; the exact spelling meanwhile.
    QCOMPARE(files.findWordPicture(u"pear"_s), testsupport::picturePath(folder, u"pear"_s));
    QVERIFY(!listed);
    QVERIFY(!check.decision());

    if (how == u"release") {
        check.release();
        QTRY_VERIFY(check.decision());
    } else if (how == u"wait") {
        QCOMPARE(check.wait().mode, AccessMode::InPlace);
    } else {
        QCOMPARE(files.findWordVoice(u"PEAR"_s), testsupport::recordingPath(folder, u"pear"_s));
        QTRY_VERIFY(check.decision());
    }
    QVERIFY(listed);
    QCOMPARE(check.decision()->mode, AccessMode::InPlace);
}

void TestReadOnlyLibrary::pendingLibraryWritesNothingUntilSettled_data()
{
    QTest::addColumn<QString>("end"); // how the pending run ends
    // clang-format off
    QTest::newRow("settled in place") << u"in place"_s;
    QTest::newRow("settled read-only") << u"read-only"_s;
    QTest::newRow("closed before the decision") << u"closed"_s;
    // clang-format on
}

void TestReadOnlyLibrary::pendingLibraryWritesNothingUntilSettled()
{
    QFETCH(QString, end);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    const auto atRest = fullSnapshot(folder);

    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    library::WordLibrary wordLibrary(opened.value(), AccessMode::Pending, testsupport::kFixturePassword);
    audio::RecordingAudioDevice device;
    study_window::FormMain window(wordLibrary, device);
    app::StudySession session(window);
    const auto loaded = session.load();
    QVERIFY2(!loaded, qPrintable(loaded ? loaded->message : QString()));
    window.show();
    QCOMPARE(wordLibrary.currentEnglish(), u"apple"_s);
    QVERIFY(window.Image1()->hasPicture());
    window.onCmdNextClick();
    QCOMPARE(wordLibrary.currentEnglish(), u"pear"_s);
    QVERIFY(window.Image1()->hasPicture());
    QCOMPARE(fullSnapshot(folder), atRest);

    if (end == u"closed") {
        window.close();
        session.unload();
        session.settleAccess(AccessMode::InPlace);
        QCOMPARE(wordLibrary.accessMode(), AccessMode::Pending);
        QCOMPARE(fullSnapshot(folder), atRest);
        return;
    }
    const bool inPlace = end == u"in place";
    session.settleAccess(inPlace ? AccessMode::InPlace : AccessMode::ReadOnly);
    QCOMPARE(wordLibrary.accessMode(), inPlace ? AccessMode::InPlace : AccessMode::ReadOnly);
    QCOMPARE(wordLibrary.currentEnglish(), u"pear"_s);
    if (inPlace)
        QCOMPARE(testsupport::filesNotScrambled(folder), testsupport::clearWhileStudying(u"pear"_s));
    else
        QCOMPARE(fullSnapshot(folder), atRest);
    // Every later step is the mode's own; the database is read as the mode reads it.
    window.onCmdNextClick();
    QCOMPARE(wordLibrary.currentEnglish(), u"plum"_s);
    QVERIFY(window.Image1()->hasPicture());
    QVERIFY(!wordLibrary.loadUnit(1, 1));
    QCOMPARE(wordLibrary.wordCount(), qint16(kWords.size()));
    if (inPlace)
        QCOMPARE(testsupport::filesNotScrambled(folder), testsupport::clearWhileStudying(u"plum"_s));
    else
        QCOMPARE(fullSnapshot(folder), atRest);

    window.close();
    session.unload();
    QVERIFY(!session.failed());
    QCOMPARE(testsupport::filesNotScrambled(folder), QStringList());
    QCOMPARE(testsupport::snapshot(folder), bytesOf(atRest));
    if (!inPlace)
        QCOMPARE(fullSnapshot(folder), atRest);
}

void TestReadOnlyLibrary::wordShownAgainWhenTheIndexReachesAnotherFile()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    // A second picture of "apple", spelled so that it comes first: the one
    // every spelling reaches once the folder's index is there.
    const QString first = QDir(folder).filePath(u"Pics/Apple.jpg"_s);
    QVERIFY(testsupport::writeBytes(first, testsupport::makeJpeg(QSize(32, 40), u"Apple"_s)));
    QCOMPARE(scrambler::flipPath(first, scrambler::Form::Scrambled).value().status, scrambler::FlipStatus::Flipped);
    const auto atRest = fullSnapshot(folder);

    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    Gate gate;
    folder::AccessCheck check(*opened.value(), gate.options());
    library::WordLibrary wordLibrary(opened.value(), AccessMode::Pending, testsupport::kFixturePassword);
    audio::RecordingAudioDevice device;
    study_window::FormMain window(wordLibrary, device);
    app::StudySession session(window);
    const auto loaded = session.load();
    QVERIFY2(!loaded, qPrintable(loaded ? loaded->message : QString()));
    window.show();
    // While the index is being built, the exact spelling.
    QCOMPARE(window.Image1()->pictureSize(), QSize(64, 48));
    QCOMPARE(fullSnapshot(folder), atRest);

    gate.opened = true;
    const folder::AccessDecision decision = check.wait();
    QCOMPARE(decision.mode, AccessMode::InPlace);
    session.settleAccess(decision.mode);
    QCOMPARE(window.Image1()->pictureSize(), QSize(32, 40));
    QCOMPARE(testsupport::filesNotScrambled(folder),
             (QStringList{u"Pics/Apple.jpg"_s, u"dbEnglishword.mdb"_s, u"voice/apple.wav"_s}));
    window.close();
    session.unload();
    QVERIFY(!session.failed());
    QCOMPARE(testsupport::filesNotScrambled(folder), QStringList());
}

void TestReadOnlyLibrary::runOnLargeFoldersStartsPending_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("end");
    // clang-format off
    QTest::newRow("writable: in place") << u"writable"_s << u"in place"_s;
    // Found only by the check of the files, after the window shows the word.
    QTest::newRow("a picture marked read-only: read-only") << u"picture marked"_s << u"read-only"_s;
    QTest::newRow("closed before the decision") << u"writable"_s << u"closed"_s;
    // clang-format on
}

void TestReadOnlyLibrary::runOnLargeFoldersStartsPending()
{
    QFETCH(QString, library);
    QFETCH(QString, end);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    if (library == u"picture marked")
        CHECKED(removeWriteBits(testsupport::picturePath(folder, u"plum"_s)));
    const auto atRest = fullSnapshot(folder);
    QTemporaryDir runtime;
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeBefore); });

    Gate gate;
    QTimer::singleShot(0, [&] {
        // Whatever happens here, the window closes and the run ends.
        auto closeWindows = qScopeGuard([] {
            for (QWidget *window : QApplication::topLevelWidgets())
                window->close();
        });
        QTRY_VERIFY(shownStudyWindow());
        study_window::FormMain *window = shownStudyWindow();
        QTRY_COMPARE(window->LabelEnglish()->text(), u"apple"_s);
        QVERIFY(window->Image1()->hasPicture());
        QCOMPARE(fullSnapshot(folder), atRest);
        // Exclusive for a library that may turn out writable, on the folder itself.
        QVERIFY(folder::InstanceLock::heldElsewhere(folder));
        QVERIFY(!readerMayLock(folder));
        QCOMPARE(lockFiles(runtime.path()), QStringList());
        if (end == u"closed")
            return;
        gate.opened = true;
        if (end == u"in place") {
            QTRY_COMPARE(testsupport::filesNotScrambled(folder), testsupport::clearWhileStudying(u"apple"_s));
        } else {
            // Made shared once the library is known to be read-only: readers
            // may come, a command that writes may not.
            QTRY_VERIFY(readerMayLock(folder));
            QVERIFY(folder::InstanceLock::heldElsewhere(folder));
            QCOMPARE(fullSnapshot(folder), atRest);
        }
        window->onCmdNextClick();
        QCOMPARE(window->LabelEnglish()->text(), u"pear"_s);
        if (end == u"in place")
            QCOMPARE(testsupport::filesNotScrambled(folder), testsupport::clearWhileStudying(u"pear"_s));
        else
            QCOMPARE(fullSnapshot(folder), atRest);
    });
    const int exitCode = app::StudyRun(folder, folder, false, gate.options()).exec();
    QCOMPARE(exitCode, 0);
    QVERIFY(!folder::InstanceLock::heldElsewhere(folder));
    QCOMPARE(lockFiles(runtime.path()), QStringList());
    QCOMPARE(testsupport::filesNotScrambled(folder), QStringList());
    QCOMPARE(testsupport::snapshot(folder), bytesOf(atRest));
    // In place the files were written (and put back); otherwise not touched.
    QCOMPARE(fullSnapshot(folder) == atRest, end != u"in place");
}

// The study window is a real widget in this process, so the test needs a QApplication and a
// platform to show it on.
QTEST_MAIN(TestReadOnlyLibrary)
#include "tst_ReadOnlyLibrary.moc"

// A library the program may not write: how the mode is chosen, and a study
// window stepped through every word of it with nothing on disk changing.
#include "support/BindMount.h"
#include "support/Checked.h"
#include "support/LibraryFixture.h"

#include "app/StudySession.h"
#include "library/WordLibrary.h"
#include "scrambler/LibraryAccess.h"
#include "scrambler/LibraryFolder.h"
#include "study_window/ClickableWidgets.h"
#include "study_window/FormMain.h"
#include "support/ProgramRuns.h"
#include "support/RecordingAudioDevice.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace lexivox;
using namespace Qt::StringLiterals;
using scrambler::AccessMode;
using testsupport::fullSnapshot;
using testsupport::LibraryFixture;

namespace {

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
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

} // namespace

class TestReadOnlyLibrary : public QObject
{
    Q_OBJECT

private slots:
    void modeIsDecidedWithoutWriting_data();
    void modeIsDecidedWithoutWriting();
    void readOnlyMountIsReadOnly();
    void everyWordIsShownWithoutWriting_data();
    void everyWordIsShownWithoutWriting();
};

void TestReadOnlyLibrary::modeIsDecidedWithoutWriting_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");

    QTest::newRow("writable, no setting") << u""_s << false << u""_s;
    QTest::newRow("readOnly=false") << u"setting false"_s << false << u""_s;
    QTest::newRow("readOnly=true") << u"setting true"_s << true << u"readOnly=true"_s;
    QTest::newRow("readOnly=no") << u"setting no"_s << false << u""_s;
    QTest::newRow("readOnly=Yes") << u"setting Yes"_s << true << u"readOnly=Yes"_s;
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

    const scrambler::AccessDecision decision = scrambler::decideAccess(folder);
    QCOMPARE(decision.mode == AccessMode::ReadOnly, readOnly);
    QVERIFY2(decision.reason.contains(reason), qPrintable(decision.reason));
    QVERIFY(fullSnapshot(folder) == before);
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
    QCOMPARE(scrambler::decideAccess(mounted).mode, AccessMode::InPlace);
    if (!mount.makeReadOnly())
        QSKIP("this machine does not allow making a bind mount read-only");
    const scrambler::AccessDecision decision = scrambler::decideAccess(mounted);
    QCOMPARE(decision.mode, AccessMode::ReadOnly);
    QVERIFY2(decision.reason.contains(u"mounted read-only"_s), qPrintable(decision.reason));
}

void TestReadOnlyLibrary::everyWordIsShownWithoutWriting_data()
{
    QTest::addColumn<bool>("scrambled"); // the files at rest; else found clear
    QTest::newRow("scrambled files") << true;
    QTest::newRow("files found clear") << false;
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

    auto opened = scrambler::LibraryFolder::open(folder);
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
        const QString voice = wordLibrary.files().findWordVoice(english);
        QCOMPARE(wordLibrary.mediaBytes(voice).value_or(QByteArray()),
                 testsupport::readBytes(testsupport::recordingPath(root.filePath(u"clear"_s), english)));
        QVERIFY(fullSnapshot(folder) == atRest);
        window.onCmdNextClick();
    }
    window.close();
    session.unload();
    QVERIFY(!session.failed());
    QVERIFY(fullSnapshot(folder) == atRest);
}

QTEST_MAIN(TestReadOnlyLibrary)
#include "tst_ReadOnlyLibrary.moc"

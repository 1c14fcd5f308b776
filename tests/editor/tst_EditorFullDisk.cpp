// Saves onto a full disk: a small file system of the test's own (tmpfs),
// mounted in the mount namespace CTest starts the test in (unshare -Urm), so
// no privilege of the machine is needed. Whatever fails, what was saved
// before is whole, and nothing half-written is left beside it.

#include "editor/EditorDocument.h"

#include "support/LibraryFixture.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace lexivox;
using namespace lexivox::editor;

namespace {

using lexivox::testsupport::buildDemo;
using lexivox::testsupport::readBytes;
using lexivox::testsupport::writeBytes;

// Every entry under `folder` (folders too, hidden ones too) with the bytes of the files.
QMap<QString, QByteArray> entriesUnder(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(QDir(folder).relativeFilePath(path), QFileInfo(path).isDir() ? QByteArray("<dir>")
                                                                                   : readBytes(path));
    }
    return entries;
}

// Writes into `path` until the file system holds no more.
bool fill(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(4096, 'x');
    while (file.write(chunk) == chunk.size() && file.flush()) {
    }
    return true;
}

} // namespace

class TestEditorFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullDiskLeavesTheOldFiles_data();
    void fullDiskLeavesTheOldFiles();

private:
    QTemporaryDir m_mountPoint;
    QString m_disk;
};

void TestEditorFullDisk::initTestCase()
{
    QVERIFY(m_mountPoint.isValid());
    m_disk = m_mountPoint.path();
    const int mounted = ::mount("lexivox-full-disk", QFile::encodeName(m_disk).constData(), "tmpfs",
                                MS_NOSUID | MS_NODEV, "size=4m");
    QVERIFY2(mounted == 0, qPrintable(QStringLiteral("cannot mount a small file system (%1); run the test as "
                                                     "\"unshare -Urm tst_editor_full_disk\", as CTest does")
                                          .arg(QString::fromLocal8Bit(std::strerror(errno)))));
}

void TestEditorFullDisk::cleanupTestCase()
{
    ::umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
}

void TestEditorFullDisk::fullDiskLeavesTheOldFiles_data()
{
    QTest::addColumn<QString>("full"); // which folder is on the full disk
    QTest::newRow("a source folder") << QStringLiteral("source");
    QTest::newRow("a library") << QStringLiteral("library");
    QTest::newRow("the temporary folder a library is rebuilt from") << QStringLiteral("temporary");
}

void TestEditorFullDisk::fullDiskLeavesTheOldFiles()
{
    QFETCH(QString, full);
    QTemporaryDir elsewhere;
    const QString disk = QDir(m_disk).filePath(full);
    QVERIFY(QDir().mkpath(disk));
    const auto emptyDisk = qScopeGuard([disk] { QDir(disk).removeRecursively(); });
    const QString filler = QDir(full == QLatin1String("temporary") ? disk : m_disk).filePath(QStringLiteral("filler"));
    const auto dropFiller = qScopeGuard([filler] { QFile::remove(filler); });

    QString folder;
    if (full == QLatin1String("source")) {
        folder = QDir(disk).filePath(QStringLiteral("words"));
        QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("words.tsv")),
                           QStringLiteral("book\tunit\tenglish\tchinese\nG\tU\tapple\t苹果\nG\tU\tpear\t梨\n").toUtf8()));
    } else {
        folder = QDir(full == QLatin1String("library") ? disk : elsewhere.path()).filePath(QStringLiteral("library"));
        QCOMPARE(buildDemo(folder), QString());
    }
    Result<EditorDocument> opened = openFolder(folder);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    EditorDocument document = std::move(opened).value();
    // More words than the disk has room for: a few hundred long ones.
    auto &words = document.books[0].units[0].words;
    for (int i = 0; i < 300; ++i)
        words.push_back({QStringLiteral("word %1 ").arg(i) + QString(200, u'w'), QString(80, u'字'), -1});
    const QMap<QString, QByteArray> before = entriesUnder(folder);

    QVERIFY(fill(filler));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    if (full == QLatin1String("temporary"))
        qputenv("TMPDIR", QFile::encodeName(disk));
    const Status error = save(document);
    qputenv("TMPDIR", oldTemporary);
    QVERIFY(error);
    QVERIFY2(error->message.contains(QStringLiteral("No space left on device")), qPrintable(error->message));
    QCOMPARE(entriesUnder(folder), before);
    // Nothing of the attempt is left on the full disk but the filler.
    QCOMPARE(QDir(full == QLatin1String("temporary") ? disk : m_disk)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             full == QLatin1String("temporary") ? 1 : 2);

    // With room again the same document saves.
    QVERIFY(QFile::remove(filler));
    const Status saved = save(document);
    QVERIFY2(!saved, qPrintable(saved ? saved->message : QString()));
    Result<EditorDocument> reread = openFolder(folder);
    QVERIFY(reread);
    QCOMPARE(reread.value().books[0].units[0].words.back().english, words.back().english);
}

QTEST_GUILESS_MAIN(TestEditorFullDisk)
#include "tst_EditorFullDisk.moc"

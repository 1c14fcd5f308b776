#include "folder/LibraryFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lexivox::folder;
using lexivox::ErrorKind;
using lexivox::Result;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestLibraryFolder : public QObject
{
    Q_OBJECT

private slots:
    void entriesAsTheyAre();
};

void TestLibraryFolder::entriesAsTheyAre()
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("file")), "x");
    QVERIFY(QDir().mkpath(library.filePath(QStringLiteral("folder"))));
    QVERIFY(QFile::link(library.filePath(QStringLiteral("file")), library.filePath(QStringLiteral("link"))));
    QCOMPARE(::mkfifo(QFile::encodeName(library.filePath(QStringLiteral("fifo"))).constData(), 0644), 0);
    auto opened = LibraryFolder::open(library.path());
    QVERIFY(opened);
    const LibraryFolder &folder = *opened.value();

    const std::pair<const char *, EntryType> expected[] = {{"file", EntryType::File},
                                                           {"folder", EntryType::Folder},
                                                           {"link", EntryType::Link},
                                                           {"fifo", EntryType::Fifo},
                                                           {"missing", EntryType::None}};
    for (const auto &[name, type] : expected) {
        QCOMPARE(folder.look(QString::fromLatin1(name)).type, type);
        // Only the regular file opens; the FIFO is never opened (it would block).
        const Result<std::unique_ptr<OpenFile>> file = folder.openFile(QString::fromLatin1(name), false);
        QCOMPARE(file.ok(), type == EntryType::File);
        if (!file)
            QCOMPARE(file.error().kind, ErrorKind::MissingFile);
    }
    QStringList names = folder.entries({}).value_or(QStringList());
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("fifo"), QStringLiteral("file"), QStringLiteral("folder"),
                                 QStringLiteral("link")}));
    QVERIFY(!folder.entries(QStringLiteral("link")));
    QVERIFY(!LibraryFolder::open(library.filePath(QStringLiteral("file"))));
}

QTEST_GUILESS_MAIN(TestLibraryFolder)
#include "tst_LibraryFolder.moc"

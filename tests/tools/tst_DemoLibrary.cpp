// The demo library, built from demo/ as the program's build does, read back by
// the program's own word library and by two readers no one here wrote.
#include "library/WordLibrary.h"
#include "scrambler/LibraryFiles.h"
#include "tools/LibraryBuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lexivox::library::WordLibrary;

namespace {

struct DemoWord
{
    QString book, unit, english, chinese;
};

// words.tsv as the builder reads it: a header line, then book, unit, English, Chinese.
QList<DemoWord> readWordList()
{
    QFile file(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo/words.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<DemoWord> words;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(u'\t');
        if (f.size() == 4)
            words.append({f[0], f[1], f[2], f[3]});
    }
    return words;
}

QByteArray runTool(const QString &program, const QStringList &args, QString *failure)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *failure = u"%1 failed: %2"_s.arg(program, QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

class TestDemoLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_library;
    QString m_clearCopy;
    QList<DemoWord> m_words;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_words = readWordList();
        QVERIFY2(m_words.size() >= 30, "demo/words.tsv should hold the demo's words");

        m_library = m_dir.filePath(u"library"_s);
        lexivox::tools::LibraryBuilder builder(QStringLiteral(LEXIVOX_SOURCE_DIR "/demo"));
        const auto error = builder.build(m_library);
        QVERIFY2(!error, error ? qPrintable(error->message) : "");

        // The outside readers get a clear copy; the library itself stays scrambled.
        m_clearCopy = m_dir.filePath(u"clear.mdb"_s);
        QVERIFY(QFile::copy(m_library + u"/dbEnglishword.mdb"_s, m_clearCopy));
        QCOMPARE(lexivox::scrambler::flipPath(m_clearCopy, lexivox::scrambler::Form::Clear).value().status,
                 lexivox::scrambler::FlipStatus::Flipped);
    }

    // Book by book and unit by unit, through the store the program reads with.
    void wordLibraryReadsEveryWordInOrder()
    {
        const QString password =
            QSettings(m_library + u"/lexivox.ini"_s, QSettings::IniFormat).value(u"library/password"_s).toString();
        QVERIFY(!password.isEmpty());

        WordLibrary library(lexivox::folder::LibraryFolder::open(m_library).value(),
                            lexivox::folder::AccessMode::InPlace, password);
        const auto opened = library.openLibrary();
        QVERIFY2(!opened, opened ? qPrintable(opened->message) : "");

        QList<DemoWord> seen;
        for (qint16 b = 1; b <= library.bookCount(); ++b) {
            QVERIFY(!library.loadUnit(b, 1));
            const qint16 units = library.unitCount();
            for (qint16 u = 1; u <= units; ++u) {
                QVERIFY(!library.loadUnit(b, u));
                for (const auto &w : library.words())
                    seen.append({library.book(b).BookName, library.unit(u).UnitCaption, w.English, w.Chinese});
            }
        }
        QVERIFY(!library.scrambleAll());

        QCOMPARE(seen.size(), m_words.size());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].book, m_words[i].book);
            QCOMPARE(seen[i].unit, m_words[i].unit);
            QCOMPARE(seen[i].english, m_words[i].english);
            QCOMPARE(seen[i].chinese, m_words[i].chinese);
        }
    }

    void wrongPasswordIsRefused()
    {
        WordLibrary library(lexivox::folder::LibraryFolder::open(m_library).value(),
                            lexivox::folder::AccessMode::InPlace, u"kermivanT"_s);
        const auto error = library.openLibrary();
        QVERIFY(error);
        QVERIFY2(error->message.contains(u"password"_s, Qt::CaseInsensitive), qPrintable(error->message));
        QVERIFY(!library.scrambleAll());
    }

    // mdb-export prints the word tables; their English and Chinese columns, in
    // file order, are the word list's.
    void mdbExportSeesTheWords()
    {
        QString failure;
        const QStringList tables = QString::fromUtf8(runTool(u"mdb-tables"_s, {u"-1"_s, m_clearCopy}, &failure))
                                       .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QList<QPair<QString, QString>> exported;
        for (const QString &t : tables) {
            if (!t.startsWith(u"Book"_s) || t == u"BookTable"_s)
                continue;
            const QByteArray csv =
                runTool(u"mdb-export"_s, {u"-d"_s, u"\t"_s, u"-q"_s, u""_s, m_clearCopy, t}, &failure);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            const QStringList lines = QString::fromUtf8(csv).split(u'\n', Qt::SkipEmptyParts);
            const QStringList header = lines.value(0).split(u'\t');
            const qsizetype en = header.indexOf(u"English"_s), zh = header.indexOf(u"Chinese"_s);
            QVERIFY(en >= 0 && zh >= 0);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QStringList f = lines[i].split(u'\t');
                exported.append({f.value(en), f.value(zh)});
            }
        }
        QCOMPARE(exported.size(), m_words.size());
        for (qsizetype i = 0; i < exported.size(); ++i) {
            QCOMPARE(exported[i].first, m_words[i].english);
            QCOMPARE(exported[i].second, m_words[i].chinese);
        }
    }

    // mdb-reader reads the database password and every table.
    void mdbReaderSeesPasswordAndWords()
    {
        const QString npmDir = QStringLiteral(LEXIVOX_NPM_DIR);
        QVERIFY2(QFile::exists(npmDir + u"/node_modules/mdb-reader/package.json"_s),
                 qPrintable(u"mdb-reader is not installed in %1 (scripts/test.sh installs it)"_s.arg(npmDir)));
        QString failure;
        const QByteArray out =
            runTool(u"node"_s, {QStringLiteral(LEXIVOX_MDB_DUMP_SCRIPT), npmDir, m_clearCopy}, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QJsonObject js = QJsonDocument::fromJson(out).object();

        const QString password =
            QSettings(m_library + u"/lexivox.ini"_s, QSettings::IniFormat).value(u"library/password"_s).toString();
        QCOMPARE(js.value("password"_L1).toString(), password);

        const QJsonObject data = js.value("data"_L1).toObject();
        const QJsonArray books = data.value("BookTable"_L1).toObject().value("rows"_L1).toArray();
        QList<QPair<QString, QString>> seen;
        for (const auto &bookRow : books) {
            // BookName, then the word table's name in BookFeature.
            const QJsonArray b = bookRow.toArray();
            const QJsonObject table = data.value(b.at(3).toString()).toObject();
            const QStringList columns = table.value("columns"_L1).toVariant().toStringList();
            const qsizetype en = columns.indexOf(u"English"_s), zh = columns.indexOf(u"Chinese"_s);
            QVERIFY(en >= 0 && zh >= 0);
            for (const auto &row : table.value("rows"_L1).toArray())
                seen.append({row.toArray().at(en).toString(), row.toArray().at(zh).toString()});
        }
        QCOMPARE(seen.size(), m_words.size());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].first, m_words[i].english);
            QCOMPARE(seen[i].second, m_words[i].chinese);
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoLibrary)
#include "tst_DemoLibrary.moc"

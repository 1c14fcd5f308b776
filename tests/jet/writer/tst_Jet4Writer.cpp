// Files from Jet4Writer, read back by two readers no one here wrote: the mdbtools
// command-line tools (libmdb) and mdb-reader (through tests/jet/js/dump.mjs).
#include "jet/Jet4Writer.h"
#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/JetValues.h"
#include "jet/Recordset.h"
#include "jet/ConnectionString.h"
#include "jet/TableDefinition.h"
#include "jet/TableIndex.h"
#include "jet/TableScan.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace lexivox;
using namespace lexivox::jet;
using namespace Qt::StringLiterals;

// Checks the writer by describing tables in memory, writing them to temporary files and comparing
// what outside readers report with the same descriptions. Data flows from a _data slot through
// QFETCH to writeFixture, whose path goes to checkReadBack; that runs the readers as child
// processes, while small helpers turn the expected values into each reader's output form. Other
// tests drive the header encoder and decoder on bytes alone, or expect the writer to refuse a
// table or password with an error naming the culprit. Files share one temporary directory.
Q_DECLARE_METATYPE(lexivox::jet::TableSpec)
Q_DECLARE_METATYPE(std::vector<lexivox::jet::TableSpec>)

namespace {

// The result of one child process. When ok is false, out stays empty and failure holds the reason,
// so callers test ok before they use out.
struct ToolOutput
{
    bool ok = false;
    QByteArray out;
    QString failure; // why it did not run, for the test's message
};

// Starts the program without a shell, so paths and Chinese table names need no quoting. It blocks
// until the program ends, for at most two minutes.
ToolOutput run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ToolOutput r;
    // A missing program or a timeout makes waitForFinished return false; a crash and a nonzero
    // exit code are checked apart, because for both of these the process has still finished.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.failure = u"%1 %2 failed (%3): %4"_s.arg(program, args.join(u' '), p.errorString(),
                                                   QString::fromUtf8(p.readAllStandardError()).trimmed());
        return r;
    }
    r.ok = true;
    r.out = p.readAllStandardOutput();
    return r;
}

// The default of 255 is the widest Text column the tests expect to be accepted. For integer
// columns schemaType ignores maxLength, so its value does not affect the comparison there.
ColumnSpec col(const QString &name, WriteType type, int maxLength = 255)
{
    return ColumnSpec{name, type, maxLength};
}

QVariant text(const char *utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

// The vocabulary table the program reads, with `count` generated rows.
TableSpec vocabulary(int count)
{
    TableSpec t{u"Words"_s,
                {col(u"WordID"_s, WriteType::LongInteger), col(u"English"_s, WriteType::Text, 50),
                 col(u"Chinese"_s, WriteType::Text), col(u"UnitID"_s, WriteType::Integer)},
                {}};
    t.rows.reserve(static_cast<size_t>(count));
    // IDs count from 1, and the unit grows by one every 40 rows: i = 39 gives 39 / 40 + 1 = 1, and
    // i = 40 gives 2. At 100,000 rows the unit reaches 2501, which still fits the 16-bit Integer
    // column.
    for (int i = 1; i <= count; ++i)
        t.rows.push_back({i, u"word %1"_s.arg(i), u"词义 %1"_s.arg(i), qint16(i / 40 + 1)});
    return t;
}

// A row's values in one line, NULL told apart from an empty text.
QString shownRow(const std::vector<QVariant> &row)
{
    QStringList cells;
    for (const QVariant &v : row)
        cells.append(v.isNull() ? u"<NULL>"_s : v.toString());
    return cells.join(u'|');
}

QString mdbExportField(const QVariant &v)
{
    // libmdb returns NULL and the empty string alike, and mdb-export prints both as nothing.
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QString();
    // Text is wrapped in quotes but quotes inside it are not escaped, so a test string that
    // contains one would need more handling here.
    return v.typeId() == QMetaType::QString ? u'"' + v.toString() + u'"' : v.toString();
}

// Unlike mdbExportField, this keeps NULL and the empty string apart: an empty QString in a
// QVariant is not null in Qt 6, so it becomes "" and not Null.
QJsonValue jsonOf(const QVariant &v)
{
    if (v.isNull())
        return QJsonValue::Null;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // JSON numbers compare as doubles, which hold every 32-bit integer exactly, so the conversion
    // loses nothing for the column types used here.
    return static_cast<double>(v.toLongLong());
}

// The type name as mdb-schema prints it; a Text column of length 50 must read "Text (50)", so the
// stored width is checked as well as the type.
QString schemaType(const ColumnSpec &c)
{
    switch (c.type) {
    case WriteType::Integer:
        return u"Integer"_s;
    case WriteType::LongInteger:
        return u"Long Integer"_s;
    case WriteType::Text:
        return u"Text (%1)"_s.arg(c.maxLength);
    }
    return {};
}

} // namespace

class TestJet4Writer : public QObject
{
    Q_OBJECT

private:
    // Writes the tables to a fresh file and returns its path; empty on failure.
    QString writeFixture(const std::vector<TableSpec> &tables, const QString &password = u"kermivant"_s)
    {
        Jet4Writer writer;
        writer.setPassword(password);
        for (const TableSpec &t : tables)
            writer.addTable(t);
        // The counter goes up before it is used, so each call gets its own file name, starting
        // with fixture1.mdb, and data rows do not overwrite one another's files.
        const QString path = m_dir.filePath(u"fixture%1.mdb"_s.arg(++m_files));
        // The returned optional holds a value on failure. The message goes to the test log here,
        // since the caller sees just an empty path.
        if (auto error = writer.writeFile(path)) {
            qWarning("%s", qPrintable(error->message));
            return {};
        }
        return path;
    }

    // mdb-reader's view of the file into `result`; otherwise why it could not be had.
    QString readWithMdbReader(const QString &path, QJsonObject &result)
    {
        // The package directory and the script path are compiled in as macros. The package is
        // looked for first, so that a missing install gives the command to run and not a Node
        // error.
        const QString npmDir = QStringLiteral(LEXIVOX_NPM_DIR);
        if (!QFile::exists(npmDir + u"/node_modules/mdb-reader/package.json"_s))
            return u"mdb-reader is not installed in %1 (the CMake variable LEXIVOX_NPM_DIR); install it with: "
                   "cp tests/jet/js/package.json %1/ && npm install --prefix %1 --no-package-lock"_s.arg(npmDir);
        const ToolOutput r = run(u"node"_s, {QStringLiteral(LEXIVOX_MDB_DUMP_SCRIPT), npmDir, path});
        if (!r.ok)
            return r.failure;
        QJsonParseError parseError;
        // An empty return value means success. On a parse error result has already been
        // overwritten with an empty object, so the caller must look at the returned text first.
        result = QJsonDocument::fromJson(r.out, &parseError).object();
        if (parseError.error != QJsonParseError::NoError)
            return u"mdb-reader's output is not JSON: "_s + parseError.errorString();
        return {};
    }

    // Both readers see exactly `tables`, in order, with every row as written.
    void checkReadBack(const QString &path, const std::vector<TableSpec> &tables)
    {
        // Table names in the order they were added; both readers are compared with this list, so a
        // change of order fails as surely as a missing table.
        QStringList names;
        for (const TableSpec &t : tables)
            names << t.name;

        const ToolOutput ver = run(u"mdb-ver"_s, {path});
        QVERIFY2(ver.ok, qPrintable(ver.failure));
        QCOMPARE(QString::fromUtf8(ver.out).trimmed(), u"JET4"_s);

        const ToolOutput listed = run(u"mdb-tables"_s, {u"-1"_s, path});
        QVERIFY2(listed.ok, qPrintable(listed.failure));
        QCOMPARE(QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts), names);

        const ToolOutput schema = run(u"mdb-schema"_s, {path});
        QVERIFY2(schema.ok, qPrintable(schema.failure));
        const QString schemaText = QString::fromUtf8(schema.out);

        QJsonObject js;
        const QString jsProblem = readWithMdbReader(path, js);
        QVERIFY2(jsProblem.isEmpty(), qPrintable(jsProblem));
        // With the lists equal, system tables cannot have slipped into the reader's table list
        // either.
        QCOMPARE(js.value("tables"_L1).toVariant().toStringList(), names);

        for (const TableSpec &t : tables) {
            // mdb-schema: one block per table, columns in order with their types.
            const qsizetype at = schemaText.indexOf(u"CREATE TABLE ["_s + t.name + u"]"_s);
            QVERIFY2(at >= 0, qPrintable(t.name));
            // The block ends at the first ");" after the table's name. A width such as "Text
            // (50)," does not end it, because a comma follows that bracket.
            const QString block = schemaText.mid(at, schemaText.indexOf(u");"_s, at) - at);
            // Captures the name in brackets and then the type. The second group is lazy, so a
            // trailing comma falls to the optional part and stays out of the type. The CREATE
            // TABLE line does not match, since its bracket is not the first thing on the line.
            static const QRegularExpression columnLine(u"^\\s*\\[(.+)\\]\\s+(.+?),?\\s*$"_s,
                                                       QRegularExpression::MultilineOption);
            QStringList seen, expected;
            for (auto m = columnLine.globalMatch(block); m.hasNext();) {
                const auto match = m.next();
                seen << match.captured(1) + u' ' + match.captured(2);
            }
            for (const ColumnSpec &c : t.columns)
                expected << c.name + u' ' + schemaType(c);
            QCOMPARE(seen, expected);

            // The row count is asked for separately from the export, so a wrong stored count shows
            // up even when the rows themselves can be read.
            const ToolOutput count = run(u"mdb-count"_s, {path, t.name});
            QVERIFY2(count.ok, qPrintable(count.failure));
            QCOMPARE(QString::fromUtf8(count.out).trimmed(), QString::number(t.rows.size()));

            // -H leaves out the header line and -d sets a tab as delimiter, so each output line is
            // one row and can be compared with its fields joined by tabs.
            const ToolOutput exported = run(u"mdb-export"_s, {u"-H"_s, u"-d"_s, u"\t"_s, path, t.name});
            QVERIFY2(exported.ok, qPrintable(exported.failure));
            // Empty lines are dropped, so a row must print at least a delimiter to be counted. Two
            // NULLs give a single tab and pass, but a one-column table with a NULL row would come
            // up short. Text with a line break would split its row in two.
            const QStringList lines = QString::fromUtf8(exported.out).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), qsizetype(t.rows.size()));
            for (size_t r = 0; r < t.rows.size(); ++r) {
                QStringList fields;
                for (const QVariant &v : t.rows[r])
                    fields << mdbExportField(v);
                QCOMPARE(lines[qsizetype(r)], fields.join(u'\t'));
            }

            const QJsonObject table = js.value("data"_L1).toObject().value(t.name).toObject();
            QStringList columnNames;
            for (const ColumnSpec &c : t.columns)
                columnNames << c.name;
            QCOMPARE(table.value("columns"_L1).toVariant().toStringList(), columnNames);
            QCOMPARE(table.value("rowCount"_L1).toInteger(), qint64(t.rows.size()));
            const QJsonArray rows = table.value("rows"_L1).toArray();
            QCOMPARE(rows.size(), qsizetype(t.rows.size()));
            // Comparing the same rows again through JSON adds the difference between NULL and
            // empty text, which the export above cannot show.
            for (size_t r = 0; r < t.rows.size(); ++r) {
                QJsonArray want;
                for (const QVariant &v : t.rows[r])
                    want.append(jsonOf(v));
                QCOMPARE(rows[qsizetype(r)].toArray(), want);
            }
        }
    }

    // Each index of `tables` as the readers see it: mdb-schema lists it,
    // libmdb's mdb-sql finds each value's rows, and our reader follows it to
    // exactly the rows that hold the value, in the file's order.
    void checkIndexes(const QString &path, const std::vector<TableSpec> &tables, int valuesToAsk = 1000)
    {
        // Its MySQL form names the indexes libmdb read.
        const ToolOutput schema = run(u"mdb-schema"_s, {u"--indexes"_s, path, u"mysql"_s});
        QVERIFY2(schema.ok, qPrintable(schema.failure));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto header = decodeJetHeader(bytes.left(kJetHeaderBytes), path);
        QVERIFY(header.ok());
        PageReader pages(bytes, JetFormat::jet4(), header.value().databaseKey);
        const auto catalog = readCatalog(pages);
        QVERIFY(catalog.ok());
        const QString connection = buildConnectionString(u"kermivant"_s, path);
        for (const TableSpec &t : tables) {
            const auto entry = std::find_if(catalog.value().begin(), catalog.value().end(),
                                            [&t](const CatalogEntry &e) { return jet4Text(e.rawName) == t.name; });
            QVERIFY(entry != catalog.value().end());
            const auto definition = readTableDefinition(pages, entry->tablePage);
            QVERIFY(definition.ok());
            QCOMPARE(definition.value().indexes.size(), size_t(t.indexes.size()));
            for (const QString &indexed : t.indexes) {
                const QString &name = std::find_if(t.columns.begin(), t.columns.end(), [&](const ColumnSpec &c) {
                                          return c.name.compare(indexed, Qt::CaseInsensitive) == 0;
                                      })->name;
                QVERIFY2(QString::fromUtf8(schema.out)
                             .contains(u"ALTER TABLE `%1` ADD INDEX `%2` (`%2`);"_s.arg(t.name, name)),
                         qPrintable(QString::fromUtf8(schema.out)));
                const size_t column = size_t(std::find_if(t.columns.begin(), t.columns.end(), [&](const ColumnSpec &c) {
                                                 return c.name == name;
                                             }) - t.columns.begin());
                const IndexDefinition *index = indexOn(definition.value(), column);
                QVERIFY(index);
                std::vector<qint64> values{-32768, 32767};
                for (const auto &row : t.rows) {
                    if (!row[column].isNull())
                        values.push_back(row[column].toLongLong());
                }
                std::sort(values.begin(), values.end());
                values.erase(std::unique(values.begin(), values.end()), values.end());
                const qsizetype step = std::max<qsizetype>(1, qsizetype(values.size()) / valuesToAsk);
                for (qsizetype v = 0; v < qsizetype(values.size()); v += step) {
                    const qint64 value = values[size_t(v)];
                    std::vector<size_t> expected;
                    for (size_t r = 0; r < t.rows.size(); ++r) {
                        if (!t.rows[r][column].isNull() && t.rows[r][column].toLongLong() == value)
                            expected.push_back(r);
                    }
                    const int width = t.columns[column].type == WriteType::Integer ? 2 : 4;
                    const auto pointers = indexEntries(pages, definition.value(), *index, width, value);
                    QVERIFY(pointers);
                    QCOMPARE(pointers->size(), expected.size());
                    QVERIFY(rowsAt(pages, definition.value(), tablePages(pages, definition.value()).value(), *pointers));
                    const QString query = u"select * from %1 where %2 = %3"_s.arg(t.name, name).arg(value);
                    QStringList read, want;
                    for (const size_t r : expected)
                        want.append(shownRow(t.rows[r]));
                    QVERIFY(!forEachRow(
                        query, connection, {}, [](const auto &) {},
                        [&read](const std::vector<QVariant> &row) -> Status {
                            read.append(shownRow(row));
                            return std::nullopt;
                        }));
                    QCOMPARE(read, want);
                    // libmdb, which reads the index where it can, agrees; it never
                    // matches a negative value in an Integer column.
                    if (v % (step * 97) != 0 || (width == 2 && value < 0))
                        continue;
                    QProcess sql;
                    sql.start(u"mdb-sql"_s, {u"-H"_s, u"-F"_s, u"-P"_s, path});
                    sql.write((query + u"\n"_s).toUtf8());
                    sql.closeWriteChannel();
                    QVERIFY(sql.waitForFinished(60000));
                    QCOMPARE(QString::fromUtf8(sql.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(),
                             qsizetype(expected.size()));
                }
            }
        }
    }

    // Removes the directory and the files in it when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;

private slots:
    // If this check fails, Qt Test skips the other test functions, so none of them has to test the
    // directory again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readersSeeWhatWasWritten_data()
    {
        QTest::addColumn<TableSpec>("table");

        QTest::newRow("vocabulary") << vocabulary(120);
        TableSpec indexed = vocabulary(1200);
        indexed.indexes = QStringList{u"UnitID"_s, u"WordID"_s};
        QTest::newRow("vocabulary, two indexes") << indexed;
        QTest::newRow("Chinese names and text")
            << TableSpec{u"单词表"_s,
                         {col(u"编号"_s, WriteType::LongInteger), col(u"中文"_s, WriteType::Text, 20)},
                         {{1, text("一")}, {2, text("苹果 apple 一二三")}, {3, text("丂丄丅丆七")}}};
        QTest::newRow("empty text and NULL") << TableSpec{
            u"Notes"_s,
            {col(u"A"_s, WriteType::Text, 10), col(u"N"_s, WriteType::Integer), col(u"B"_s, WriteType::Text, 10)},
            {{u""_s, QVariant(), QVariant()}, {QVariant(), 0, u""_s}, {text("x"), QVariant(), text("y")}}};
        QTest::newRow("fixed columns only, limits")
            << TableSpec{u"Limits"_s,
                         {col(u"Small"_s, WriteType::Integer), col(u"Big"_s, WriteType::LongInteger)},
                         {{-32768, -2147483647 - 1}, {32767, 2147483647}, {-1, -70000}, {QVariant(), QVariant()}}};
        QTest::newRow("fixed columns only, limits, indexed")
            << TableSpec{u"Limits"_s,
                         {col(u"Small"_s, WriteType::Integer), col(u"Big"_s, WriteType::LongInteger)},
                         {{-32768, -2147483647 - 1}, {32767, 2147483647}, {-1, -70000}, {QVariant(), QVariant()},
                          {0, 1}, {-1, 0}, {QVariant(), -1}},
                         {u"Small"_s, u"big"_s}};
        QTest::newRow("no rows") << TableSpec{u"Empty"_s, {col(u"Id"_s, WriteType::Integer)}, {}};
        QTest::newRow("no rows, indexed") << TableSpec{u"Empty"_s, {col(u"Id"_s, WriteType::Integer)}, {}, {u"Id"_s}};

        // A null mask over several bytes, with the variable columns between fixed ones.
        TableSpec wide{u"Wide"_s, {}, {}};
        for (int c = 0; c < 19; ++c)
            wide.columns.push_back(col(u"C%1"_s.arg(c), c % 3 == 0 ? WriteType::Text : WriteType::Integer, 5));
        for (int r = 0; r < 19; ++r) {
            std::vector<QVariant> row;
            for (int c = 0; c < 19; ++c)
                row.push_back(c == r ? QVariant() : c % 3 == 0 ? QVariant(u"r%1"_s.arg(r)) : QVariant(r * 100 + c));
            wide.rows.push_back(row);
        }
        QTest::newRow("nineteen columns, one NULL per row") << wide;

        // Rows near the 4060-byte limit: one per page.
        TableSpec full{u"Full"_s, {}, {}};
        for (int c = 0; c < 7; ++c)
            full.columns.push_back(col(u"T%1"_s.arg(c), WriteType::Text));
        for (int r = 0; r < 4; ++r)
            full.rows.push_back(std::vector<QVariant>(7, QString(255, QChar(0x4E00 + r))));
        QTest::newRow("full-width rows") << full;
    }

    void readersSeeWhatWasWritten()
    {
        QFETCH(TableSpec, table);
        const QString path = writeFixture({table});
        QVERIFY(!path.isEmpty());
        checkReadBack(path, {table});
        checkIndexes(path, {table});
    }

    // Enough tables that the usage maps and catalog rows spread over several pages.
    void manyTables()
    {
        std::vector<TableSpec> tables;
        // Each table holds its own number and the negative of it, so rows that ended up under the
        // wrong table would be noticed.
        for (int t = 0; t < 70; ++t)
            tables.push_back(TableSpec{u"表%1"_s.arg(t), {col(u"N"_s, WriteType::LongInteger)}, {{t}, {-t}}});
        const QString path = writeFixture(tables);
        QVERIFY(!path.isEmpty());
        checkReadBack(path, tables);
    }

    // 100,000 rows take over a thousand pages: beyond an inline map's window.
    void largeTable()
    {
        // A table after the big one: its pages lie beyond the big table's first map window.
        // Its indexes take a few hundred pages each: leaves under a node.
        TableSpec words = vocabulary(100000);
        words.indexes = QStringList{u"UnitID"_s, u"WordID"_s};
        const std::vector<TableSpec> tables{words, TableSpec{u"After"_s, {col(u"X"_s, WriteType::Integer)}, {{7}}, {u"X"_s}}};
        const QString path = writeFixture(tables);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() > 1000 * 4096);
        checkReadBack(path, tables);
        checkIndexes(path, tables, 300);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("usual") << u"kermivant"_s;
        QTest::newRow("none") << QString();
        // The longest password accepted; rejects_data holds the matching case with one character
        // more.
        QTest::newRow("twenty characters") << u"abcdefghij0123456789"_s;
        QTest::newRow("Chinese") << u"词库密码"_s;
    }

    // Our header decoder and mdb-reader's getPassword() agree on the password.
    void password()
    {
        QFETCH(QString, password);
        const QString path = writeFixture({vocabulary(3)}, password);
        QVERIFY(!path.isEmpty());

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto header = decodeJetHeader(f.read(kJetHeaderBytes), path);
        // The message argument may be evaluated even when the check passes, so error() is asked
        // for only when there is one.
        QVERIFY2(header.ok(), qPrintable(header.ok() ? QString() : header.error().message));
        // The decoder reports 1 for files from Jet4Writer; jet3Header expects 0 for the older
        // format.
        QCOMPARE(header.value().version, 1);
        QCOMPARE(header.value().password, password);
        QVERIFY(header.value().creationDate > 40000);

        QJsonObject js;
        const QString jsProblem = readWithMdbReader(path, js);
        QVERIFY2(jsProblem.isEmpty(), qPrintable(jsProblem));
        // Without a password mdb-reader's value must be null, not an empty string, so the two
        // cases need different checks.
        if (password.isEmpty())
            QVERIFY(js.value("password"_L1).isNull());
        else
            QCOMPARE(js.value("password"_L1).toString(), password);
    }

    void jet3Header_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("password");
        QTest::newRow("Chinese in code page 936") << 936 << u"词库密码"_s;
        QTest::newRow("Western in code page 1252") << 1252 << u"café"_s;
        // The text is encoded as if the code page were 936, yet the number 4242 itself must come
        // back unchanged from the decoder.
        QTest::newRow("unknown code page reads as 936") << 4242 << u"词库"_s;
        QTest::newRow("twenty bytes") << 1252 << u"abcdefghij0123456789"_s;
    }

    void jet3Header()
    {
        QFETCH(int, codePage);
        QFETCH(QString, password);
        // Version 0 selects the older layout, whose page is 2048 bytes long.
        const auto page = encodeJetHeader(JetHeaderInfo{0, codePage, password, 0.0, 0, {}});
        QVERIFY(page.ok());
        QCOMPARE(page.value().size(), 2048);
        // The stored password is encoded, never plain.
        QStringEncoder encoder(codePage == 1252 ? "windows-1252" : "GBK");
        const QByteArray plain = encoder.encode(password);
        QVERIFY(!page.value().contains(plain));
        const auto header = decodeJetHeader(page.value(), u"old.mdb"_s);
        QVERIFY(header.ok());
        QCOMPARE(header.value().version, 0);
        QCOMPARE(header.value().codePage, codePage);
        QCOMPARE(header.value().password, password);
    }

    void notJetFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Starts from a valid header and spoils one byte per case, so each refusal can be traced
        // to that byte alone.
        const QByteArray good = encodeJetHeader(JetHeaderInfo{}).value().left(kJetHeaderBytes);
        QByteArray byte0 = good;
        byte0[0] = 1;
        QByteArray magic = good;
        magic[2] = 1;
        QByteArray version = good;
        version[0x14] = 7;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte 0 not zero") << byte0;
        QTest::newRow("wrong magic") << magic;
        QTest::newRow("unknown version") << version;
        QTest::newRow("shorter than the header") << good.left(0x80);
        // The length is given because the bytes contain a zero; without it the array would end
        // after the first four.
        QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    }

    void notJetFile()
    {
        QFETCH(QByteArray, bytes);
        const auto header = decodeJetHeader(bytes, u"/lib/words.mdb"_s);
        QVERIFY(!header.ok());
        QCOMPARE(header.error().kind, ErrorKind::NotJetFile);
        // The decoder gets the bytes directly, and the path serves to name the file in the
        // message.
        QVERIFY2(header.error().message.contains(u"/lib/words.mdb"_s), qPrintable(header.error().message));
    }

    void rejects_data()
    {
        QTest::addColumn<std::vector<TableSpec>>("tables");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("named"); // what the message must name

        const auto one = [](WriteType type, QVariant value, int maxLength = 255) {
            return std::vector<TableSpec>{TableSpec{u"T"_s,
                                                    {col(u"Id"_s, WriteType::Integer), col(u"V"_s, type, maxLength)},
                                                    {{1, QVariant()}, {2, value}}}};
        };
        const QStringList cell{u"\"T\""_s, u"\"V\""_s, u"row 2"_s};
        QTest::newRow("Integer above range") << one(WriteType::Integer, 32768) << QString() << cell;
        QTest::newRow("Integer below range") << one(WriteType::Integer, -32769) << QString() << cell;
        QTest::newRow("Long above range") << one(WriteType::LongInteger, qint64(1) << 31) << QString() << cell;
        QTest::newRow("unsigned beyond any range")
            << one(WriteType::LongInteger, QVariant::fromValue(~0ULL)) << QString() << cell;
        QTest::newRow("text into Integer") << one(WriteType::Integer, u"12"_s) << QString() << cell;
        QTest::newRow("double into Long") << one(WriteType::LongInteger, 1.5) << QString() << cell;
        QTest::newRow("number into Text") << one(WriteType::Text, 12) << QString() << cell;
        QTest::newRow("text too long") << one(WriteType::Text, QString(11, u'a'), 10) << QString() << cell;
        QTest::newRow("outside the BMP") << one(WriteType::Text, u"a𠀀"_s) << QString() << cell;
        QTest::newRow("lone surrogate") << one(WriteType::Text, QString(QChar(0xD800))) << QString() << cell;
        QTest::newRow("leading byte order mark") << one(WriteType::Text, u"\uFEFFa"_s) << QString() << cell;

        auto shortRow = one(WriteType::Integer, 1);
        shortRow[0].rows[1].pop_back();
        QTest::newRow("row with too few values") << shortRow << QString() << QStringList{u"\"T\""_s, u"row 2"_s};
        QTest::newRow("Text of 256") << one(WriteType::Text, u"a"_s, 256) << QString()
                                     << QStringList{u"\"T\""_s, u"\"V\""_s};
        QTest::newRow("Text of 0") << one(WriteType::Text, u"a"_s, 0) << QString()
                                   << QStringList{u"\"T\""_s, u"\"V\""_s};

        auto dupColumn = one(WriteType::Integer, 1);
        dupColumn[0].columns[1].name = u"iD"_s;
        QTest::newRow("duplicate column") << dupColumn << QString() << QStringList{u"\"T\""_s, u"\"iD\""_s};
        auto emptyColumn = one(WriteType::Integer, 1);
        emptyColumn[0].columns[1].name = QString();
        QTest::newRow("empty column name") << emptyColumn << QString() << QStringList{u"\"T\""_s, u"empty"_s};
        auto twoTables = one(WriteType::Integer, 1);
        twoTables.push_back(twoTables[0]);
        twoTables[1].name = u"t"_s;
        QTest::newRow("duplicate table") << twoTables << QString() << QStringList{u"\"t\""_s};
        auto catalog = one(WriteType::Integer, 1);
        catalog[0].name = u"msysobjects"_s;
        QTest::newRow("the catalog's name") << catalog << QString() << QStringList{u"\"msysobjects\""_s};
        auto emptyTable = one(WriteType::Integer, 1);
        emptyTable[0].name = u" "_s;
        QTest::newRow("empty table name") << emptyTable << QString() << QStringList{u"empty"_s};
        QTest::newRow("no columns") << std::vector<TableSpec>{TableSpec{u"T"_s, {}, {}}} << QString()
                                    << QStringList{u"\"T\""_s};

        TableSpec big{u"T"_s, {}, {{}, {}}};
        for (int c = 0; c < 8; ++c) {
            big.columns.push_back(col(u"C%1"_s.arg(c), WriteType::Text));
            big.rows[0].push_back(u"a"_s);
            big.rows[1].push_back(QString(255, u'b'));
        }
        QTest::newRow("row over 4060 bytes")
            << std::vector<TableSpec>{big} << QString() << QStringList{u"\"T\""_s, u"row 2"_s};

        TableSpec wide{u"T"_s, {}, {}};
        for (int c = 0; c < 40; ++c)
            wide.columns.push_back(col(u"C%1"_s.arg(c, 60, 10, QChar(u'0')), WriteType::Integer));
        QTest::newRow("columns beyond one definition page")
            << std::vector<TableSpec>{wide} << QString() << QStringList{u"\"T\""_s};

        auto textIndex = one(WriteType::Text, u"a"_s);
        textIndex[0].indexes = QStringList{u"V"_s};
        QTest::newRow("index on a Text column") << textIndex << QString() << QStringList{u"\"T\""_s, u"\"V\""_s};
        auto noColumn = one(WriteType::Integer, 1);
        noColumn[0].indexes = QStringList{u"W"_s};
        QTest::newRow("index on no column") << noColumn << QString() << QStringList{u"\"T\""_s, u"\"W\""_s};
        auto twice = one(WriteType::Integer, 1);
        twice[0].indexes = QStringList{u"V"_s, u"v"_s};
        QTest::newRow("two indexes on a column") << twice << QString() << QStringList{u"\"T\""_s, u"\"v\""_s};

        QTest::newRow("password of 21 characters")
            << one(WriteType::Integer, 1) << u"abcdefghij0123456789X"_s << QStringList{u"password"_s, u"20"_s};
    }

    void rejects()
    {
        QFETCH(std::vector<TableSpec>, tables);
        QFETCH(QString, password);
        QFETCH(QStringList, named);
        Jet4Writer writer;
        writer.setPassword(password);
        for (const TableSpec &t : tables)
            writer.addTable(t);
        const auto built = writer.build();
        QVERIFY(!built.ok());
        QCOMPARE(built.error().kind, ErrorKind::InvalidValue);
        for (const QString &part : named)
            QVERIFY2(built.error().message.contains(part), qPrintable(built.error().message));
        // An error message may end up in a log or on screen, so it must not repeat the password,
        // even when the password is what was refused.
        if (!password.isEmpty())
            QVERIFY(!built.error().message.contains(password));
        // The data rows share one directory, so a file left by an earlier row would be caught here
        // and not blamed on this one. After writeFile has returned its error, the file must still
        // be absent.
        QVERIFY(!QFile::exists(m_dir.filePath(u"rejected.mdb"_s)));
        QVERIFY(writer.writeFile(m_dir.filePath(u"rejected.mdb"_s)).has_value());
        QVERIFY(!QFile::exists(m_dir.filePath(u"rejected.mdb"_s)));
    }

    void writeFileReportsThePath()
    {
        Jet4Writer writer;
        writer.addTable(vocabulary(1));
        // The folders do not exist while the table itself is valid, so the failure has to come
        // from writing and carry WriteFailed, not InvalidValue.
        const QString path = m_dir.filePath(u"no/such/folder/words.mdb"_s);
        const auto error = writer.writeFile(path);
        QVERIFY(error.has_value());
        QCOMPARE(error->kind, ErrorKind::WriteFailed);
        QVERIFY2(error->message.contains(path), qPrintable(error->message));
    }

    void benchmarkVocabulary()
    {
        Jet4Writer writer;
        writer.setPassword(u"kermivant"_s);
        writer.addTable(vocabulary(100000));
        // Runs the body a single time. The rows are generated before this point and build() is
        // called without writing a file, so neither row generation nor disk speed counts.
        QBENCHMARK_ONCE
        {
            QVERIFY(writer.build().ok());
        }
    }
};

// Provides a main function with a core application and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestJet4Writer)
#include "tst_Jet4Writer.moc"

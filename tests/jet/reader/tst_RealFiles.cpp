// Every table of the real Jet files in the corpus folder, read by our reader
// and by mdb-reader, cell by cell. The files were written by Access and other
// programs; the corpus's README says what they hold and where mdb-reader is
// known to be wrong (Jet 3 text always read as 1252, moved rows where their
// bytes lie).
#include "jet/ConnectionString.h"
#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/TableDefinition.h"
#include "jet/TableIndex.h"
#include "jet/JetValues.h"
#include "jet/TableScan.h"
#include "jet/Recordset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lexivox;
using namespace lexivox::jet;
using namespace Qt::StringLiterals;

namespace {

struct ManifestEntry
{
    QString file;
    QString password;
    int textCodePage = 0; // 0: what the header says
};

// The corpus's manifest: a header line, then one tab-separated line a file.
QList<ManifestEntry> readManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<ManifestEntry> entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        if (fields.size() < 8)
            continue;
        entries.append(ManifestEntry{fields[0], fields[6], fields[7].toInt()});
    }
    return entries;
}

// Whether some row of the table stands on another page than its bytes: a
// slot that points at a moved row (mdb-reader then gives the rows in another order).
bool hasMovedRows(const PageReader &pages, const TableDefinition &table)
{
    const auto listed = tablePages(pages, table);
    if (!listed)
        return false;
    for (const qint64 number : listed.value()) {
        const QByteArray page = pages.page(number);
        const auto count = rowSlotCount(page, pages.format());
        for (int slot = 0; count && slot < count.value(); ++slot) {
            const auto row = rowSlot(page, pages.format(), slot);
            if (row && row.value().state == RowSlot::State::Overflow)
                return true;
        }
    }
    return false;
}

// For each user table in catalog order, whether it has moved rows.
QList<bool> movedRowsOf(const QByteArray &bytes)
{
    QList<bool> moved;
    const auto header = decodeJetHeader(bytes.left(kJetHeaderBytes), u"corpus file"_s);
    if (!header)
        return moved;
    const JetFormat &format = header.value().version == 0 ? JetFormat::jet3Format() : JetFormat::jet4();
    PageReader pages(bytes, format, header.value().databaseKey);
    const auto catalog = readCatalog(pages);
    if (!catalog)
        return moved;
    for (const CatalogEntry &entry : catalog.value()) {
        if (!entry.isUserTable())
            continue;
        const auto table = readTableDefinition(pages, entry.tablePage);
        moved.append(table && hasMovedRows(pages, table.value()));
    }
    return moved;
}

// A replication id as mdb-reader writes it: lower case, no braces.
QString plainGuid(QString text)
{
    return text.remove(u'{').remove(u'}').toLower();
}

// Our value in the form read-all.mjs gives mdb-reader's.
QJsonValue plain(const QVariant &value, ColumnKind kind)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (kind) {
    case ColumnKind::Boolean:
        return value.toLongLong() != 0;
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::LongInteger:
        return double(value.toLongLong());
    case ColumnKind::Single:
    case ColumnKind::Double:
        return value.toDouble();
    case ColumnKind::Guid:
        return plainGuid(value.toString());
    case ColumnKind::DateTime: {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? date.toUTC().toString(Qt::ISODateWithMs) : u"invalid date"_s;
    }
    case ColumnKind::Binary:
    case ColumnKind::OleObject:
    case ColumnKind::Other:
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        return value.toString();
    }
}

// The five bytes 1252 has no character for: mdb-reader gives U+FFFD, Windows
// their C1 control.
bool undefinedIn1252(char16_t c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xFFFD;
}

bool sameText(const QString &ours, const QString &theirs)
{
    if (ours.size() != theirs.size())
        return false;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const char16_t a = ours[i].unicode();
        const char16_t b = theirs[i].unicode();
        if (a != b && !(b == 0xFFFD && undefinedIn1252(a)))
            return false;
    }
    return true;
}

// mdb-reader's Jet 3 text, which it decodes as 1252, in the code page the file's text is in.
QString inCodePage(const QString &as1252, int codePage)
{
    if (codePage == 0 || codePage == 1252 || as1252.contains(QChar(0xFFFD)))
        return as1252;
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder.encode(as1252);
    QStringDecoder decoder(codecNameForCodePage(codePage).constData());
    return decoder.isValid() ? QString(decoder.decode(bytes)) : as1252;
}

// mdb-reader's date as Access means it. mdb-reader counts days before
// 1899-12-30 as one line (-1.25 days is 1899-12-28 18:00); Access takes the
// whole days back and the fraction forward, as the time of that day (-1.25
// is 1899-12-29 06:00).
QString accessDate(const QString &iso)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!date.isValid() || date >= epoch)
        return iso;
    constexpr qint64 kDay = 86400000;
    const qint64 linear = epoch.msecsTo(date);
    const qint64 wholeDays = linear / kDay * kDay; // towards zero
    if (wholeDays == linear)
        return iso;
    return epoch.addMSecs(2 * wholeDays - linear).toString(Qt::ISODateWithMs);
}

bool sameCell(const QJsonValue &ours, const QJsonValue &theirs)
{
    if (ours.isString() && theirs.isString())
        return sameText(ours.toString(), theirs.toString());
    return ours == theirs;
}

struct TableRead
{
    QStringList columns;
    std::vector<ColumnKind> kinds;
    QList<QJsonArray> rows;
};

QString shown(const QJsonArray &row)
{
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)).left(300);
}

// Rows equal cell by cell; `why` says where not.
bool sameRow(const QJsonArray &ours, const QJsonArray &theirs, QString &why)
{
    if (ours.size() != theirs.size()) {
        why = u"%1 values against mdb-reader's %2"_s.arg(ours.size()).arg(theirs.size());
        return false;
    }
    for (qsizetype i = 0; i < ours.size(); ++i) {
        if (!sameCell(ours[i], theirs[i])) {
            why = u"column %1: ours %2, mdb-reader's %3"_s.arg(i + 1).arg(shown({ours[i]}), shown({theirs[i]}));
            return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(ManifestEntry)

class TestRealFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTableAsMdbReaderReadsIt_data();
    void everyTableAsMdbReaderReadsIt();
    void indexedReadAsTheScan_data();
    void indexedReadAsTheScan();

private:
    QString readWithMdbReader(const QString &path, const QString &password, QJsonObject &result);
    TableRead readWithOurs(const QString &path, const ManifestEntry &entry, const QString &table, QString &error);

    QTemporaryDir m_unpacked;
    QString m_corpus = QStringLiteral(LEXIVOX_JET_CORPUS_DIR);
};

void TestRealFiles::initTestCase()
{
    const QString archive = QDir(m_corpus).filePath(u"files.tar.xz"_s);
    if (!QFile::exists(archive)) {
        const QString missing =
            u"The real-file test was not run: there is no corpus at %1 (the CMake variable LEXIVOX_JET_CORPUS)"_s.arg(
                m_corpus);
        // A CI run needs the corpus: without it nothing of this test was checked.
        if (qEnvironmentVariable("CI") == u"true"_s)
            QFAIL(qPrintable(missing));
        QSKIP(qPrintable(missing));
    }
    QVERIFY(m_unpacked.isValid());
    QProcess tar;
    tar.start(u"tar"_s, {u"-xJf"_s, archive, u"-C"_s, m_unpacked.path()});
    QVERIFY2(tar.waitForFinished(120000), "tar did not end");
    QVERIFY2(tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0, tar.readAllStandardError().constData());
    const QString npmDir = QStringLiteral(LEXIVOX_NPM_DIR);
    QVERIFY2(QFile::exists(npmDir + u"/node_modules/mdb-reader/package.json"_s),
             qPrintable(u"mdb-reader is not installed in %1 (the CMake variable LEXIVOX_NPM_DIR)"_s.arg(npmDir)));
}

QString TestRealFiles::readWithMdbReader(const QString &path, const QString &password, QJsonObject &result)
{
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, u"UTC"_s); // its dates are read as UTC, like ours
    node.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral(LEXIVOX_MDB_READ_ALL_SCRIPT), QStringLiteral(LEXIVOX_NPM_DIR), path};
    if (!password.isEmpty())
        arguments.append(password);
    node.start(u"node"_s, arguments);
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return u"mdb-reader failed: "_s + QString::fromUtf8(node.readAllStandardError());
    QJsonParseError parseError;
    result = QJsonDocument::fromJson(node.readAllStandardOutput(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError)
        return u"mdb-reader's output is not JSON: "_s + parseError.errorString();
    return {};
}

TableRead TestRealFiles::readWithOurs(const QString &path, const ManifestEntry &entry, const QString &table,
                                      QString &error)
{
    TableRead read;
    const auto columns = [&read](const std::vector<ColumnInfo> &infos) {
        for (const ColumnInfo &info : infos) {
            read.columns.append(info.name);
            read.kinds.push_back(info.kind);
        }
    };
    const auto row = [&read](const std::vector<QVariant> &values) -> lexivox::Status {
        QJsonArray cells;
        for (size_t i = 0; i < values.size(); ++i)
            cells.append(plain(values[i], read.kinds[i]));
        read.rows.append(cells);
        return std::nullopt;
    };
    if (const auto failed = forEachRow(table, buildConnectionString(entry.password, path), {}, columns, row))
        error = failed->message;
    return read;
}

void TestRealFiles::everyTableAsMdbReaderReadsIt_data()
{
    QTest::addColumn<ManifestEntry>("entry");
    const QList<ManifestEntry> entries = readManifest(QDir(m_corpus).filePath(u"manifest.tsv"_s));
    QVERIFY2(!entries.isEmpty(), "the corpus's manifest names no file");
    for (const ManifestEntry &entry : entries)
        QTest::newRow(qPrintable(entry.file)) << entry;
}

void TestRealFiles::everyTableAsMdbReaderReadsIt()
{
    QFETCH(ManifestEntry, entry);
    const QString path = QDir(m_unpacked.path()).filePath(entry.file);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    const bool jet3 = bytes.size() > 0x14 && bytes[0x14] == 0;

    QJsonObject theirs;
    const QString problem = readWithMdbReader(path, entry.password, theirs);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QStringList theirTables = theirs.value("tables"_L1).toVariant().toStringList();

    ReadOptions options;
    const auto description = describeDatabase(buildConnectionString(entry.password, path), options);
    QVERIFY2(description.ok(), qPrintable(description.ok() ? QString() : description.error().message));
    if (jet3)
        QCOMPARE(description.value().codePage, entry.textCodePage == 0 ? 1252 : entry.textCodePage);
    // Both in catalog order; mdb-reader's is another.
    const QStringList ourTables = description.value().tables;
    QStringList expectedTables;
    for (const QString &name : theirTables)
        expectedTables.append(jet3 ? inCodePage(name, entry.textCodePage) : name);
    QStringList sortedOurs = ourTables;
    sortedOurs.sort();
    expectedTables.sort();
    QCOMPARE(sortedOurs, expectedTables);

    const QList<bool> moved = movedRowsOf(bytes);
    QStringList differences;
    for (qsizetype t = 0; t < ourTables.size(); ++t) {
        QString theirName;
        for (const QString &name : theirTables) {
            if ((jet3 ? inCodePage(name, entry.textCodePage) : name) == ourTables[t])
                theirName = name;
        }
        const QJsonObject table = theirs.value("data"_L1).toObject().value(theirName).toObject();
        QString error;
        const TableRead ours = readWithOurs(path, entry, ourTables[t], error);
        if (!error.isEmpty()) {
            differences.append(u"%1: refused: %2"_s.arg(ourTables[t], error));
            continue;
        }
        QStringList theirColumns;
        for (const QJsonValue &column : table.value("columns"_L1).toArray())
            theirColumns.append(jet3 ? inCodePage(column["name"_L1].toString(), entry.textCodePage)
                                     : column["name"_L1].toString());
        if (ours.columns != theirColumns) {
            differences.append(u"%1: columns %2, mdb-reader's %3"_s.arg(ourTables[t], ours.columns.join(u','),
                                                                            theirColumns.join(u',')));
            continue;
        }
        QList<QJsonArray> theirRows;
        for (const QJsonValue &row : table.value("rows"_L1).toArray()) {
            QJsonArray cells = row.toArray();
            for (qsizetype i = 0; i < cells.size() && i < qsizetype(ours.kinds.size()); ++i) {
                if (!cells[i].isString())
                    continue;
                const ColumnKind kind = ours.kinds[size_t(i)];
                if (jet3 && (kind == ColumnKind::Text || kind == ColumnKind::Memo))
                    cells[i] = inCodePage(cells[i].toString(), entry.textCodePage);
                else if (kind == ColumnKind::DateTime)
                    cells[i] = accessDate(cells[i].toString());
            }
            theirRows.append(cells);
        }
        if (ours.rows.size() != theirRows.size()) {
            differences.append(
                u"%1: %2 rows, mdb-reader's %3"_s.arg(ourTables[t]).arg(ours.rows.size()).arg(theirRows.size()));
            continue;
        }
        QList<QJsonArray> ourRows = ours.rows;
        if (moved.value(t)) {
            // A moved row stands where its pointer is, for mdb-reader where its bytes are.
            const auto byText = [](const QJsonArray &a, const QJsonArray &b) { return shown(a) < shown(b); };
            std::sort(ourRows.begin(), ourRows.end(), byText);
            std::sort(theirRows.begin(), theirRows.end(), byText);
        }
        for (qsizetype r = 0; r < ourRows.size(); ++r) {
            QString why;
            if (!sameRow(ourRows[r], theirRows[r], why)) {
                differences.append(u"%1: row %2: %3"_s.arg(ourTables[t]).arg(r + 1).arg(why));
                break;
            }
        }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
}

namespace {

// The user tables of a file with its definitions, read as the reader reads them.
template <typename Each> void forEachUserTable(const QByteArray &bytes, Each each)
{
    const auto header = decodeJetHeader(bytes.left(kJetHeaderBytes), u"corpus file"_s);
    if (!header || header.value().version == 0)
        return;
    PageReader pages(bytes, JetFormat::jet4(), header.value().databaseKey);
    const auto catalog = readCatalog(pages);
    if (!catalog)
        return;
    for (const CatalogEntry &entry : catalog.value()) {
        const auto table = readTableDefinition(pages, entry.tablePage);
        if (entry.isUserTable() && table)
            each(pages, entry, table.value());
    }
}

} // namespace

void TestRealFiles::indexedReadAsTheScan_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("ascending");
    if (!m_unpacked.isValid())
        return;
    int found = 0;
    for (const ManifestEntry &entry : readManifest(QDir(m_corpus).filePath(u"manifest.tsv"_s))) {
        const QString path = QDir(m_unpacked.path()).filePath(entry.file);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        forEachUserTable(file.readAll(), [&](const PageReader &, const CatalogEntry &catalogEntry,
                                             const TableDefinition &definition) {
            for (size_t i = 0; i < definition.indexes.size(); ++i) {
                const IndexDefinition &index = definition.indexes[i];
                const auto column =
                    std::find_if(definition.columns.begin(), definition.columns.end(), [&](const auto &c) {
                        return index.columns.size() == 1 && c.number == index.columns[0].number;
                    });
                if (column == definition.columns.end() || indexKeyWidth(column->type) == 0)
                    continue;
                const QString name = jet4Text(column->rawName);
                const QString table = jet4Text(catalogEntry.rawName);
                // The select form takes plain names only.
                if (name.contains(u' ') || table.contains(u' '))
                    continue;
                QTest::addRow("%s %s.%s (index %d)", qPrintable(entry.file), qPrintable(table), qPrintable(name),
                              int(i))
                    << path << entry.password << table << name << index.columns[0].ascending;
                ++found;
            }
        });
    }
    // The corpus has such indexes (Access puts one on every primary key):
    // without any this test would check nothing.
    QVERIFY(found > 10);
}

void TestRealFiles::indexedReadAsTheScan()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, ascending);
    const QString connection = buildConnectionString(password, path);
    const auto readAll = [&](const QString &source, std::vector<std::vector<QVariant>> &rows, int &at) {
        rows.clear();
        return forEachRow(
            source, connection, {},
            [&](const std::vector<ColumnInfo> &columns) {
                at = -1;
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (columns[i].name == column)
                        at = int(i);
                }
            },
            [&](const std::vector<QVariant> &row) -> lexivox::Status {
                rows.push_back(row);
                return std::nullopt;
            });
    };
    std::vector<std::vector<QVariant>> all;
    int at = -1;
    QVERIFY(!readAll(table, all, at));
    QVERIFY(at >= 0);
    // Every value the column holds, and one below and one above them all.
    std::vector<qint64> values{-1};
    for (const auto &row : all) {
        if (row[size_t(at)].isValid())
            values.push_back(row[size_t(at)].toLongLong());
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    values.push_back(values.back() + 1);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const qint64 value : values) {
        std::vector<std::vector<QVariant>> expected;
        for (const auto &row : all) {
            if (row[size_t(at)].isValid() && row[size_t(at)].toLongLong() == value)
                expected.push_back(row);
        }
        std::vector<std::vector<QVariant>> read;
        int readAt = -1;
        QVERIFY(!readAll(u"select * from %1 where %2 = %3"_s.arg(table, column).arg(value), read, readAt));
        QCOMPARE(read, expected);
        // The read went through the index (an ascending one) without a scan.
        forEachUserTable(bytes, [&](const PageReader &pages, const CatalogEntry &entry,
                                    const TableDefinition &definition) {
            const auto c = std::find_if(definition.columns.begin(), definition.columns.end(),
                                        [&](const auto &col) { return jet4Text(col.rawName) == column; });
            if (jet4Text(entry.rawName) != table || c == definition.columns.end())
                return;
            const IndexDefinition *index = indexOn(definition, size_t(c - definition.columns.begin()));
            QCOMPARE(index != nullptr, ascending);
            if (!index)
                return;
            const auto pointers = indexEntries(pages, definition, *index, indexKeyWidth(c->type), value);
            QVERIFY(pointers);
            QCOMPARE(pointers->size(), expected.size());
            QVERIFY(rowsAt(pages, definition, tablePages(pages, definition).value(), *pointers));
        });
    }
}

QTEST_GUILESS_MAIN(TestRealFiles)
#include "tst_RealFiles.moc"

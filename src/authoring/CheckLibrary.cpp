#include "authoring/CheckLibrary.h"
#include "authoring/Translate.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckTextFit.h"
#include "authoring/LibraryRows.h"
#include "authoring/MediaMatch.h"
#include "authoring/OnCores.h"
#include "authoring/Repair.h"
#include "authoring/Replacement.h"

#include "core/LibraryLayout.h"
#include "folder/HardLinks.h"
#include "jet/ConnectionString.h"
#include "jet/JetDatabase.h"
#include "jet/JetHeader.h"
#include "jet/Recordset.h"
#include "jet/SourceParser.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace lexivox::authoring {

namespace {

namespace schema = library::schema;
using schema::kBookTable;
using schema::kFeatureTable;
using schema::kUnitTable;

// What the steps of one database reading share.
struct DatabaseRead
{
    const QString &shownName;
    CheckReport &report;
    const LibraryPart &part;
    LibraryReading &reading;
    jet::ReadOptions options;
    QString connection;
    QStringList tables;
};

// The header, a Jet 3 file's code page and the list of tables; false
// (reported) when the tables cannot be listed.
bool openDatabase(DatabaseRead &read, const QByteArray &clearBytes, const QString &password, int jet3CodePage)
{
    CheckReport &report = read.report;
    const QString &shownName = read.shownName;
    const auto header = jet::decodeJetHeader(clearBytes.left(jet::kJetHeaderBytes), shownName);
    if (!header) {
        report.add(Level::Error, QStringLiteral("not-jet"), shownName, tr("is not a Jet database"));
        return false;
    }
    read.reading.jetVersion = header.value().version;
    if (read.reading.jetVersion == 0) {
        // Jet 3 keeps text in the writer's code page, which the reader decides per file.
        const auto database = jet::JetDatabase::openInMemory(clearBytes, shownName, password, jet3CodePage);
        if (database)
            report.add(Level::Note, QStringLiteral("code-page"), shownName,
                       tr("a Jet 3 database; its texts are read in code page %1: %2")
                           .arg(database.value()->textCodePage())
                           .arg(database.value()->textCodePageReason()),
                       tr("library/codePage in lexivox.ini forces another"));
    }
    read.options.fileInMemory = clearBytes;
    read.options.jet3CodePage = jet3CodePage;
    read.connection = jet::buildConnectionString(password, shownName);
    const auto tables = jet::listTables(read.connection, read.options);
    if (!tables) {
        const bool wrongPassword = tables.error().kind == ErrorKind::WrongPassword;
        report.add(Level::Error, wrongPassword ? QStringLiteral("password") : QStringLiteral("unreadable"), shownName,
                   wrongPassword ? tr("the library password does not open the database") : tables.error().message,
                   wrongPassword ? tr("give the password with --password, or put it into lexivox.ini beside the "
                                      "database (key library/password)")
                                 : QString());
        return false;
    }
    read.tables = tables.value();
    return true;
}

// What FeatureTable's first row says of the books and the start. 0 stands
// for a value that could not be read: BookNum, LastBook and LastUnit must be
// positive for the program anyway.
struct StartValues
{
    int bookNum = 0;
    int lastBook = 0;
    int lastUnit = 0;
};

StartValues readFeatureRow(DatabaseRead &read, const jet::Recordset &feature)
{
    StartValues start;
    CheckReport &report = read.report;
    if (feature.recordCount() < 1 || feature.atEnd()) {
        report.add(Level::Error, QStringLiteral("no-rows"), kFeatureTable, tr("has no rows; the program reads its first"));
        return start;
    }
    const Row row(feature, rowPlace(kFeatureTable, 1), report);
    read.reading.content.settings.caption = row.text(schema::kFeatureCaption).value_or(QString());
    const auto orZero = [](std::optional<int> n) { return n && *n > 0 ? *n : (n ? std::min(*n, -1) : 0); };
    start.bookNum = orZero(row.number(schema::kBookNum));
    start.lastBook = orZero(row.number(schema::kLastBook));
    start.lastUnit = orZero(row.number(schema::kLastUnit));
    const QStringList &known = schema::kFeatureColumns;
    for (const jet::ColumnInfo &column : feature.columns()) {
        if (std::any_of(known.begin(), known.end(), [&column](const QString &name) {
                return name.compare(column.name, Qt::CaseInsensitive) == 0;
            }))
            continue;
        const auto value = feature.value(column.name);
        read.reading.otherFeatureValues.append(column.name + u'=' + (value ? value.value().toString() : QString()));
    }
    if (start.bookNum < 0) {
        report.add(Level::Error, QStringLiteral("book-count"), rowPlace(kFeatureTable, 1),
                   tr("%1 is %2; a library needs at least one book")
                       .arg(schema::kBookNum, feature.value(schema::kBookNum).value().toString()));
        start.bookNum = 0;
    }
    return start;
}

// BookTable's first `bookCount` rows as the books, and the word table each
// names into `features`; the rows after them as unused. False (reported)
// when the table has fewer rows.
bool readBookRows(DatabaseRead &read, jet::Recordset &book, const jet::Recordset &feature, const StartValues &start,
                  std::vector<QString> &features)
{
    CheckReport &report = read.report;
    const int bookCount = start.bookNum;
    const int bookRows = book.recordCount();
    if (bookRows < bookCount) {
        report.add(Level::Error, QStringLiteral("book-count"), kBookTable,
                   tr("has %1 rows, fewer than the %2 books of %3's %4")
                       .arg(QString::number(bookRows), QString::number(bookCount), kFeatureTable, schema::kBookNum),
                   tr("set %1 to the number of books").arg(schema::kBookNum));
        return false;
    }
    if (start.lastBook != 0 && (start.lastBook < 1 || start.lastBook > bookCount))
        report.add(Level::Error, QStringLiteral("start"), rowPlace(kFeatureTable, 1),
                   tr("%1 is %2, not one of the books 1..%3")
                       .arg(schema::kLastBook, feature.value(schema::kLastBook).value().toString(),
                            QString::number(bookCount)),
                   tr("the program starts on that book"));
    book.moveFirst();
    for (int i = 1; i <= bookRows && !book.atEnd(); ++i, book.moveNext()) {
        if (i > bookCount) {
            const auto name = book.value(schema::kBookName);
            read.reading.unusedBookRows.append(name ? name.value().toString() : QString());
            continue;
        }
        const Row row(book, rowPlace(kBookTable, i), report);
        row.number(schema::kBookId);
        const QString name = row.text(schema::kBookName).value_or(QString());
        row.number(schema::kTotalUnit);
        features.push_back(row.text(schema::kBookFeature).value_or(QString()));
        read.reading.content.books.push_back({name, {}});
    }
    return int(read.reading.content.books.size()) == bookCount;
}

// The units of book `bookNumber`, from UnitTable read whole or through the
// program's query; false when the query cannot be run (reported).
bool readBookUnits(DatabaseRead &read, const std::optional<GroupedRows> &unitRows, jet::Recordset &units,
                   int bookNumber, const QString &bookPlace)
{
    ContentBook &bookEntry = read.reading.content.books[std::size_t(bookNumber - 1)];
    int unitRow = 0;
    const auto takeUnit = [&](const Row &row) {
        row.number(schema::kUnitId);
        bookEntry.units.push_back({row.text(schema::kUnitCaption).value_or(QString()), {}});
    };
    const auto placeOf = [&bookPlace, &unitRow] { return tr("%1, unit %2").arg(bookPlace).arg(unitRow); };
    if (unitRows) {
        for (const std::vector<QVariant> &values : unitRows->group(bookNumber)) {
            ++unitRow;
            takeUnit(Row(unitRows->valueOf(values), placeOf, read.report));
        }
    } else {
        if (!openChecked(units, schema::unitsOfBook(bookNumber), kUnitTable, read.connection, {}, read.report,
                         bookPlace))
            return false;
        for (units.moveFirst(); !units.atEnd(); units.moveNext()) {
            ++unitRow;
            takeUnit(Row(units, placeOf, read.report));
        }
        units.close();
    }
    if (unitRow > std::numeric_limits<qint16>::max())
        read.report.add(Level::Error, QStringLiteral("too-many"), bookPlace, tr("has more than 32767 units"));
    return true;
}

// The words of one unit, from its word table read whole or through the
// program's query; false when the query cannot be run (reported).
bool readUnitWords(DatabaseRead &read, const std::optional<GroupedRows> &wordRows, jet::Recordset &words,
                   const QString &table, int unitNumber, ContentUnit &unitEntry, const QString &unitPlace,
                   const QString &bookPlace)
{
    int wordRow = 0;
    const bool wordPlaces = read.part.wordPlaces;
    const auto takeWord = [&](const Row &row) {
        row.number(schema::kWordId);
        ContentWord word;
        word.english = row.text(schema::kEnglish).value_or(QString());
        word.chinese = row.text(schema::kChinese).value_or(QString());
        if (wordPlaces)
            word.where = tr("%1, word %2 %3").arg(unitPlace).arg(wordRow).arg(quotedText(word.english));
        unitEntry.words.push_back(std::move(word));
    };
    const auto placeOf = [&unitPlace, &wordRow] { return tr("%1, word %2").arg(unitPlace).arg(wordRow); };
    if (wordRows) {
        const auto &group = wordRows->group(unitNumber);
        unitEntry.words.reserve(group.size());
        for (const std::vector<QVariant> &values : group) {
            ++wordRow;
            takeWord(Row(wordRows->valueOf(values), placeOf, read.report));
        }
    } else {
        if (!openChecked(words, schema::wordsOfUnit(table, unitNumber), table, read.connection, schema::kWordColumns,
                         read.report, bookPlace))
            return false;
        for (words.moveFirst(); !words.atEnd(); words.moveNext()) {
            ++wordRow;
            takeWord(Row(words, placeOf, read.report));
        }
        words.close();
    }
    if (unitEntry.words.empty())
        read.report.add(Level::Warning, QStringLiteral("no-words"), unitPlace,
                        tr("has no words; choosing it shows an empty word area"));
    return true;
}

// A book's word table as read whole, shared by the books that name it one
// after the other.
struct WordTableRead
{
    QString table;
    std::optional<GroupedRows> rows;
};

// The units and words of book `bookNumber` (those of the part asked for).
void readBook(DatabaseRead &read, const std::optional<GroupedRows> &unitRows, WordTableRead &wordTable,
              jet::Recordset &units, jet::Recordset &words, int bookNumber, const QString &table)
{
    const LibraryPart &part = read.part;
    ContentBook &bookEntry = read.reading.content.books[std::size_t(bookNumber - 1)];
    const QString bookPlace = tr("book %1 %2").arg(bookNumber).arg(quotedText(bookEntry.name));
    if (!readBookUnits(read, unitRows, units, bookNumber, bookPlace))
        return;
    if (bookEntry.units.empty()) {
        read.report.add(Level::Warning, QStringLiteral("no-units"), bookPlace,
                        tr("has no units; choosing it shows an empty unit list"));
        return;
    }
    if (!read.tables.contains(table, Qt::CaseInsensitive)) {
        read.report.add(Level::Error, QStringLiteral("no-table"), bookPlace,
                        tr("%1 names the word table %2, which does not exist")
                            .arg(schema::kBookFeature, quotedText(table)));
        return;
    }
    if (part.unit == 0 && (wordTable.table.isEmpty() || !jet::sameNameIgnoringAsciiCase(wordTable.table, table))) {
        wordTable.table = table;
        wordTable.rows.reset(); // the last book's words go before this book's are read
        wordTable.rows = readGrouped(table, read.connection, read.options, schema::kWordUnitId,
                                     {schema::kWordId, schema::kEnglish, schema::kChinese});
    }
    for (std::size_t u = 0; u < bookEntry.units.size(); ++u) {
        const int unitNumber = int(u + 1);
        if ((part.unit > 0 && unitNumber != part.unit) || unitNumber < part.fromUnit)
            continue;
        ContentUnit &unitEntry = bookEntry.units[u];
        const QString unitPlace = tr("%1, unit %2 %3").arg(bookPlace).arg(unitNumber).arg(quotedText(unitEntry.caption));
        if (!readUnitWords(read, wordTable.rows, words, table, unitNumber, unitEntry, unitPlace, bookPlace))
            break;
    }
}

// Each book's units and each unit's words, as the program's two queries
// give them: UnitTable read once and grouped by book, each word table read
// once and grouped by unit (books that name one word table one after the
// other share the read). A table that cannot be read so is read query by
// query, as the program does, which reports what stops it.
// A part of the library: its book's units and the part's words through
// the program's own queries when one unit is asked for.
void readBooks(DatabaseRead &read, const std::vector<QString> &features)
{
    const LibraryPart &part = read.part;
    const std::optional<GroupedRows> unitRows =
        part.book > 0 ? std::nullopt
                      : readGrouped(kUnitTable, read.connection, read.options, schema::kUnitBookId,
                                    {schema::kUnitId, schema::kUnitCaption});
    const auto units = jet::createRecordsetWith(read.options);
    const auto words = jet::createRecordsetWith(read.options);
    WordTableRead wordTable;
    std::vector<ContentBook> &books = read.reading.content.books;
    for (std::size_t b = 0; b < books.size(); ++b) {
        const int bookNumber = int(b + 1);
        if (part.book > 0 && bookNumber != part.book)
            continue;
        readBook(read, unitRows, wordTable, *units, *words, bookNumber, features[b]);
        if (!part.eachBook)
            continue;
        // Handed over, the book's words go: the reading keeps its units' captions.
        part.eachBook(bookNumber, books[b]);
        for (ContentUnit &unit : books[b].units)
            std::vector<ContentWord>().swap(unit.words);
    }
}

// LastUnit against the units of the book the program starts on, and the
// start as the settings keep it.
void readStart(DatabaseRead &read, const jet::Recordset &feature, const StartValues &start)
{
    const QVariant lastUnitValue = feature.value(schema::kLastUnit).value();
    if (start.lastBook >= 1 && start.lastBook <= start.bookNum && start.lastUnit != 0) {
        const ContentBook &book = read.reading.content.books[std::size_t(start.lastBook - 1)];
        if (start.lastUnit < 1 || start.lastUnit > int(book.units.size()))
            read.report.add(Level::Warning, QStringLiteral("start"), rowPlace(kFeatureTable, 1),
                            tr("%1 is %2, but book %3 %4 has %5 units")
                                .arg(schema::kLastUnit, lastUnitValue.toString(), QString::number(start.lastBook),
                                     quotedText(book.name), QString::number(book.units.size())),
                            tr("the program opens that book on its unit 1 all the same"));
    }
    ContentSettings &settings = read.reading.content.settings;
    if (start.lastBook != 0)
        settings.lastBook = feature.value(schema::kLastBook).value().toInt();
    if (start.lastUnit != 0)
        settings.lastUnit = lastUnitValue.toInt();
}

// The damaged tables the program never reads, which it does not refuse
// (those it reads are errors where they are read).
void reportUnreadTables(const DatabaseRead &read, const QStringList &tablesRead)
{
    const auto damaged = jet::findDamagedTables(read.connection, read.options, tablesRead);
    for (const jet::DamagedTable &table : damaged.value_or({}))
        read.report.add(Level::Warning, QStringLiteral("damaged-table"), table.table,
                        tr("is damaged, but the program does not read it: %1").arg(table.why));
}

// At the end of a reading, however it ends: the tables it did not read.
struct UnreadTables
{
    const DatabaseRead &read;
    QStringList tablesRead{kFeatureTable, kBookTable, kUnitTable};
    ~UnreadTables() { reportUnreadTables(read, tablesRead); }
};

} // namespace

LibraryReading readDatabase(const QByteArray &clearBytes, const QString &shownName, const QString &password,
                            int jet3CodePage, CheckReport &report, const LibraryPart &part)
{
    LibraryReading reading;
    reading.database = clearBytes;
    DatabaseRead read{shownName, report, part, reading, {}, {}, {}};
    if (!openDatabase(read, clearBytes, password, jet3CodePage))
        return reading;
    UnreadTables unread{read};

    const auto feature = jet::createRecordsetWith(read.options);
    const auto book = jet::createRecordsetWith(read.options);
    const auto unit = jet::createRecordsetWith(read.options);
    const bool featureOk =
        openChecked(*feature, kFeatureTable, kFeatureTable, read.connection, schema::kFeatureColumns, report);
    const bool bookOk = openChecked(*book, kBookTable, kBookTable, read.connection, schema::kBookColumns, report);
    const bool unitOk = openChecked(*unit, kUnitTable, kUnitTable, read.connection, schema::kUnitColumns, report);
    unit->close();
    const StartValues start = featureOk ? readFeatureRow(read, *feature) : StartValues{};
    if (!bookOk || start.bookNum == 0)
        return reading;
    std::vector<QString> features;
    const bool booksRead = readBookRows(read, *book, *feature, start, features);
    book->close();
    unread.tablesRead.append(QStringList(features.begin(), features.end()));
    if (!booksRead || !unitOk)
        return reading;
    readBooks(read, features);
    readStart(read, *feature, start);
    feature->close();
    reading.opened = true;
    return reading;
}

LibraryReading readLibrary(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report,
                           const LibraryPart &part)
{
    const QString path = scrambler::LibraryFiles(libraryFolder).findFile(layout::kDatabaseFileName);
    if (path.isEmpty()) {
        report.add(Level::Error, QStringLiteral("no-database"), QDir::toNativeSeparators(libraryFolder),
                   tr("holds no %1").arg(layout::kDatabaseFileName));
        return {};
    }
    const QString shown = QFileInfo(path).fileName();
    if (const qint64 size = QFileInfo(path).size(); size > layout::kLargestDatabaseBytes) {
        report.add(Level::Error, QStringLiteral("too-large"), shown,
                   tr("is %1 bytes, more than the %2 a Jet database can hold; the program refuses it")
                       .arg(size)
                       .arg(layout::sizeInWords(layout::kLargestDatabaseBytes)));
        return {};
    }
    const Result<ClearFile> file = readClear(path);
    if (!file) {
        report.add(Level::Error, QStringLiteral("unreadable"), shown, tr("cannot be read"));
        return {};
    }
    const QByteArray &bytes = file.value().bytes;
    if (file.value().form == scrambler::DetectedForm::Clear)
        report.add(Level::Warning, QStringLiteral("left-clear"), shown,
                   tr("lies in clear form, as a run that did not end left it"), tr("run lexivox-library repair"));
    LibraryReading reading = readDatabase(bytes, shown, password, jet3CodePage, report, part);
    reading.databasePath = path;
    return reading;
}

namespace {

// The files a run flips that may have names outside the library (regular
// files of more than one name): the database, then the media files in name
// order (the entries of the media folders, as LibraryFiles::mediaFiles()
// finds them). Each is looked at once, on all cores, as a library may hold
// 200,000 of them; only the names are kept meanwhile.
QStringList linkedFiles(const folder::LibraryFolder &handle, const QString &database)
{
    QStringList names;
    const QString pictures = layout::kPictureFolder.toCaseFolded();
    const QString voices = layout::kVoiceFolder.toCaseFolded();
    for (const QString &entry : handle.entries({}).value_or(QStringList())) {
        const QString folded = entry.toCaseFolded();
        if ((folded != pictures && folded != voices) || handle.look(entry).type != folder::EntryType::Folder)
            continue;
        for (const QString &file : handle.entries(entry).value_or(QStringList()))
            names.append(entry + u'/' + file);
    }
    names.sort();
    if (!database.isEmpty())
        names.prepend(QFileInfo(database).fileName());
    std::vector<char> linked(std::size_t(names.size()), 0);
    onEveryCore(linked.size(), [&](std::size_t i) {
        const folder::EntryInfo info = handle.look(names[qsizetype(i)]);
        linked[i] = info.type == folder::EntryType::File && info.links > 1;
    });
    QStringList found;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (linked[std::size_t(i)])
            found.append(names[i]);
    }
    return found;
}

// Files of the library that have names outside it (hard links): the program
// changes none of them, as a flip would change the other file too.
void checkLinks(const QString &libraryFolder, CheckReport &report)
{
    const scrambler::LibraryFiles files(libraryFolder);
    const folder::LibraryFolder *handle = files.folder();
    if (!handle)
        return;
    const QString pictures = layout::kPictureFolder.toCaseFolded();
    for (const QString &name : linkedFiles(*handle, files.findFile(layout::kDatabaseFileName))) {
        const folder::EntryInfo info = handle->look(name);
        if (!folder::linkedOutside(*handle, info))
            continue;
        const quint64 inside = folder::namesInLibrary(*handle, info);
        const QString what = !name.contains(u'/') ? tr("the program uses the library read-only")
                             : name.section(u'/', 0, 0).toCaseFolded() == pictures
                                 ? tr("the program never makes it clear, so its word shows no picture")
                                 : tr("the program never makes it clear, so its word plays no recording");
        report.add(
            Level::Error, QStringLiteral("hard-link"), name,
            tr("has %1 names (hard links), only %2 of them in this library: %3").arg(info.links).arg(inside).arg(what),
            tr("copy the file into the library instead of linking it"));
    }
}

// What `work` gives, worked out on a thread of its own from its start on (the
// hard links, while the media are checked: looks at up to 200,000 files that
// mostly wait on the disk); value() waits for it.
template <typename T> class Ahead
{
public:
    explicit Ahead(std::function<T()> work) : m_work(std::move(work)), m_thread([this] { m_value = m_work(); }) {}

    const T &value()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_value;
    }

private:
    const std::function<T()> m_work;
    T m_value;
    std::jthread m_thread; // last: it starts once the rest is there, and is joined first
};

// What an interrupted build or import left, reported; false when the library
// is half of two and not checked as one.
bool checkReplacement(const QString &libraryFolder, CheckReport &report)
{
    const QString where = QDir::toNativeSeparators(libraryFolder);
    const ReplacementState replacement = inspectReplacement(libraryFolder);
    for (const QString &work : replacement.earlierWork)
        report.add(Level::Warning, QStringLiteral("work-left"), QDir::toNativeSeparators(work),
                   tr("left by an interrupted build of this library"), tr("run lexivox-library repair"));
    switch (replacement.kind) {
    case ReplacementState::Kind::Interrupted:
        report.add(Level::Error, QStringLiteral("being-replaced"), where,
                   (replacement.forward
                        ? tr("this library is being replaced: %1 of %2 moves were made when the build or import "
                             "stopped; repair puts the new library in place")
                        : tr("this library is being replaced: %1 of %2 moves were made when the build or import "
                             "stopped; repair puts the previous library back"))
                       .arg(replacement.movesDone)
                       .arg(replacement.moves),
                   tr("run lexivox-library repair"));
        return false;
    case ReplacementState::Kind::Unusable:
        report.add(
            Level::Error, QStringLiteral("being-replaced"), where,
            tr("this library is being replaced, and the replacement cannot be finished: %1").arg(replacement.problem));
        return false;
    case ReplacementState::Kind::WorkLeft:
        report.add(Level::Note, QStringLiteral("work-left"),
                   QDir::toNativeSeparators(QDir(libraryFolder).filePath(layout::kReplacementWorkFolder)),
                   tr("left by an interrupted build or import; the library itself is whole"),
                   tr("the next build, import-database or repair removes it"));
        break;
    case ReplacementState::Kind::None:
        break;
    }
    return true;
}

} // namespace

void checkLibraryFolder(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report)
{
    if (!checkReplacement(libraryFolder, report))
        return;
    const int errorsBefore = report.count(Level::Error);
    // The library is checked a book at a time, its words let go after: the
    // words' and the window's findings gathered apart and reported after the
    // reading's, as of the whole library; the media by the texts taken.
    CheckReport wordFindings;
    CheckReport fitFindings;
    wordFindings.keepAtMost(report.keptAtMost());
    fitFindings.keepAtMost(report.keptAtMost());
    media::Texts texts;
    bool booksHanded = false;
    LibraryPart part{0, 0, 0, false}; // the words' places are made when a finding names them
    part.eachBook = [&](int bookNumber, const ContentBook &book) {
        booksHanded = true;
        checkBookWords(bookNumber, book, wordFindings);
        checkBookTextFit(bookNumber, book, fitFindings);
        texts.addBook(std::size_t(bookNumber - 1), book);
    };
    LibraryReading reading = readLibrary(libraryFolder, password, jet3CodePage, report, part);
    reading.database = QByteArray(); // the checks below need the content only
    Ahead<CheckReport> links([&libraryFolder, kept = report.keptAtMost()] {
        CheckReport found;
        found.keepAtMost(kept);
        checkLinks(libraryFolder, found);
        return found;
    });
    if (!booksHanded) {
        // A reading that stopped before the units: the books' names alone.
        checkWords(reading.content, wordFindings);
        checkTextFit(reading.content, fitFindings);
    }
    texts.setContent(&reading.content);
    const bool wordsKnown = reading.opened && report.count(Level::Error) == errorsBefore;
    if (!reading.unusedBookRows.isEmpty())
        report.add(Level::Note, QStringLiteral("unused-books"), kBookTable,
                   tr("has %1 rows after the first %2 ones, which the program never shows: %3")
                       .arg(QString::number(reading.unusedBookRows.size()), schema::kBookNum,
                            reading.unusedBookRows.join(QLatin1String(", "))));
    report.append(wordFindings);
    report.append(fitFindings);
    checkMedia(texts, libraryFolder, FolderKind::Library, report, wordsKnown);
    report.append(links.value());
    if (programRunsOn(libraryFolder) && report.countKind(QStringLiteral("left-clear")) > 0) {
        report.removeKind(QStringLiteral("left-clear"));
        report.add(Level::Note, QStringLiteral("running"), QDir::toNativeSeparators(libraryFolder),
                   tr("Lexivox is running on this library: its database and the current word's media lie clear "
                      "until it ends"));
    }
}

} // namespace lexivox::authoring

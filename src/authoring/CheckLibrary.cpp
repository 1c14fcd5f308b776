/*
 * Reads a library's Jet database into books, units and words, and reports what is wrong on the
 * way. readLibrary finds the file and gets its clear bytes, readDatabase turns them into a
 * LibraryReading, and checkLibraryFolder hands that content on to the word, text-fit and media
 * checks. Findings go into the one CheckReport the caller passes in. An early return hands back
 * whatever was read so far with `opened` still false, so a caller has to look at that flag before
 * it takes the content as complete.
 */
#include "authoring/CheckLibrary.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckTextFit.h"
#include "authoring/Repair.h"

#include "core/LibraryLayout.h"
#include "jet/ConnectionString.h"
#include "jet/JetHeader.h"
#include "jet/MdbDatabase.h"
#include "jet/Recordset.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <limits>
#include <memory>

namespace lexivox::authoring {

namespace {

// Inside Row this function is hidden by the tr that Q_DECLARE_TR_FUNCTIONS declares, which is why
// the messages there spell out QCoreApplication::translate to stay in this context.
QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::authoring", text);
}

const QString kFeatureTable = QStringLiteral("FeatureTable");
const QString kBookTable = QStringLiteral("BookTable");
const QString kUnitTable = QStringLiteral("UnitTable");

QString rowPlace(const QString &table, int row)
{
    return tr("%1 row %2").arg(table).arg(row);
}

// Values as the program's store converts them: numbers are whole numbers
// within 16 bits, texts are texts (a number is taken as its digits).
class Row
{
    // The context the translation tools give this class's messages.
    Q_DECLARE_TR_FUNCTIONS(lexivox::authoring::Row)

public:
    // Keeps references to the recordset and the report, so a Row must not outlive either. The
    // loops below build a new one after each move, which keeps the place text in step with the
    // record.
    Row(const jet::Recordset &recordset, QString place, CheckReport &report)
        : m_recordset(recordset), m_place(std::move(place)), m_report(report)
    {
    }

    // Gives no value when the column could not be read, is NULL, is no whole number or lies
    // outside 16 bits; the finding has then been added already, so callers need not report again.
    // A text column is refused even when it holds digits.
    std::optional<int> number(const QString &column) const
    {
        const std::optional<QVariant> value = fetch(column);
        if (!value)
            return std::nullopt;
        bool ok = false;
        qint64 n = 0;
        switch (value->metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::Bool:
            n = value->toLongLong(&ok);
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value->toDouble();
            // A floating value passes only without a fraction: 12.0 becomes 12, while 12.5 is cut
            // to 12, no longer compares equal and leaves `ok` false.
            if (d == static_cast<double>(static_cast<qint64>(d)) && d > -1e15 && d < 1e15) {
                n = static_cast<qint64>(d);
                ok = true;
            }
            break;
        }
        default:
            break;
        }
        if (!ok) {
            m_report.add(Level::Error, QStringLiteral("not-a-number"), m_place,
                         QCoreApplication::translate("lexivox::authoring", "%1 holds %2; expected a whole number")
                             .arg(column, quotedText(value->toString())));
            return std::nullopt;
        }
        // Tested after the conversion, so that 32768 is reported as out of range and not as
        // something other than a number.
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max()) {
            m_report.add(Level::Error, QStringLiteral("out-of-range"), m_place,
                         QCoreApplication::translate("lexivox::authoring",
                                                     "%1 holds %2; the program reads numbers from -32768 to 32767")
                             .arg(column)
                             .arg(n));
            return std::nullopt;
        }
        return int(n);
    }

    // An empty string counts as a value here; it is NULL that gets reported, in fetch.
    std::optional<QString> text(const QString &column) const
    {
        const std::optional<QVariant> value = fetch(column);
        if (!value)
            return std::nullopt;
        const int type = value->metaType().id();
        if (type == QMetaType::QString)
            return value->toString();
        // Just these two integer types are turned into digits, 12 into "12"; a Double or a Short
        // goes on to the not-a-text finding.
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return QString::number(value->toLongLong());
        m_report.add(Level::Error, QStringLiteral("not-a-text"), m_place,
                     QCoreApplication::translate("lexivox::authoring", "%1 holds a %2; expected a text")
                         .arg(column, QString::fromLatin1(value->metaType().name())));
        return std::nullopt;
    }

private:
    // The common first step of number and text: a failed read and a NULL are reported here, and
    // both come back as no value.
    std::optional<QVariant> fetch(const QString &column) const
    {
        const auto value = m_recordset.value(column);
        if (!value) {
            m_report.add(Level::Error, QStringLiteral("unreadable"), m_place, value.error().message);
            return std::nullopt;
        }
        if (value.value().isNull()) {
            m_report.add(
                Level::Error, QStringLiteral("null"), m_place,
                QCoreApplication::translate("lexivox::authoring", "%1 is empty (NULL); the program needs a value there")
                    .arg(column));
            return std::nullopt;
        }
        return value.value();
    }

    const jet::Recordset &m_recordset;
    QString m_place;
    CheckReport &m_report;
};

// Opens `source` and checks that the table has `columns`; false (reported) when not.
bool openChecked(jet::Recordset &recordset, const QString &source, const QString &table, const QString &connection,
                 const QStringList &columns, CheckReport &report, const QString &where = {})
{
    // A missing table gets a finding kind of its own, apart from other failures to open. The place
    // is the table's name unless the caller gives a better one, such as the book whose query
    // failed.
    if (auto error = recordset.open(source, connection)) {
        report.add(Level::Error,
                   error->kind == jet::ErrorKind::NoSuchTable ? QStringLiteral("no-table")
                                                              : QStringLiteral("unreadable"),
                   where.isEmpty() ? table : where,
                   error->kind == jet::ErrorKind::NoSuchTable ? tr("the table %1 does not exist").arg(table)
                                                              : tr("cannot read %1: %2").arg(table, error->message));
        return false;
    }
    QStringList have;
    for (const jet::ColumnInfo &column : recordset.columns())
        have.append(column.name);
    // The loop goes on after a missing column, so one run names them all. Letter case is ignored:
    // a column "bookid" satisfies BookID.
    bool complete = true;
    for (const QString &column : columns) {
        const bool found = std::any_of(have.begin(), have.end(), [&column](const QString &name) {
            return name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (!found) {
            report.add(Level::Error, QStringLiteral("no-column"), table,
                       tr("has no column %1 (its columns: %2)").arg(column, have.join(QLatin1String(", "))));
            complete = false;
        }
    }
    return complete;
}

} // namespace

// Works in stages: header, table list, columns of the three fixed tables, FeatureTable's first
// row, BookTable's rows, then units and words book by book. A stage returns early when the later
// ones cannot do without it; smaller problems are reported and the reading goes on.
LibraryReading readDatabase(const QByteArray &clearBytes, const QString &shownName, const QString &password,
                            int jet3CodePage, CheckReport &report)
{
    LibraryReading reading;
    reading.database = clearBytes;
    // The header is looked at first, so a file of another format gets one plain finding before the
    // password or any table comes into play.
    const auto header = jet::decodeJetHeader(clearBytes.left(jet::kJetHeaderBytes), shownName);
    if (!header) {
        report.add(Level::Error, QStringLiteral("not-jet"), shownName, tr("is not a Jet database"));
        return reading;
    }
    reading.jetVersion = header.value().version;

    if (reading.jetVersion == 0) {
        // Jet 3 keeps text in the writer's code page, which the reader decides per file.
        const auto database = jet::MdbDatabase::openInMemory(clearBytes, shownName, password, jet3CodePage);
        // A failed open adds no finding here; the table listing below has its own error branch for
        // that.
        if (database)
            report.add(Level::Note, QStringLiteral("code-page"), shownName,
                       tr("a Jet 3 database; its texts are read in code page %1: %2")
                           .arg(database.value()->textCodePage())
                           .arg(database.value()->textCodePageReason()),
                       tr("library/codePage in lexivox.ini forces another"));
    }

    // The database is read from these bytes. The connection string carries just the shown name,
    // which readLibrary passes without its folder, so it cannot be relied on as a path to the
    // file.
    jet::ReadOptions options;
    options.fileInMemory = clearBytes;
    options.jet3CodePage = jet3CodePage;
    const QString connection = jet::buildConnectionString(password, shownName);
    const auto tables = jet::listTables(connection, options);
    if (!tables) {
        // A wrong password is told apart from other failures because the user can mend it, hence
        // the hint about where to give one.
        const bool wrongPassword = tables.error().kind == jet::ErrorKind::WrongPassword;
        report.add(Level::Error, wrongPassword ? QStringLiteral("password") : QStringLiteral("unreadable"), shownName,
                   wrongPassword ? tr("the library password does not open the database") : tables.error().message,
                   wrongPassword ? tr("give the password with --password, or put it into lexivox.ini beside the "
                                      "database (key library/password)")
                                 : QString());
        return reading;
    }

    const auto feature = jet::createRecordsetWith(options);
    const auto book = jet::createRecordsetWith(options);
    // The three tables are opened before any of the results is acted on, so that missing tables
    // and columns are reported together in one run.
    const bool featureOk = openChecked(*feature, kFeatureTable, kFeatureTable, connection,
                                       {QStringLiteral("FeatureCaption"), QStringLiteral("BookNum"),
                                        QStringLiteral("LastBook"), QStringLiteral("LastUnit")},
                                       report);
    const bool bookOk = openChecked(*book, kBookTable, kBookTable, connection,
                                    {QStringLiteral("BookID"), QStringLiteral("BookName"), QStringLiteral("TotalUnit"),
                                     QStringLiteral("BookFeature")},
                                    report);
    const auto unit = jet::createRecordsetWith(options);
    const bool unitOk =
        openChecked(*unit, kUnitTable, kUnitTable, connection,
                    {QStringLiteral("UnitID"), QStringLiteral("BookID"), QStringLiteral("UnitCaption")}, report);
    // UnitTable was opened for its column check alone; its rows are read further down, with one
    // query per book.
    unit->close();

    // 0 stands for a value that could not be read: BookNum, LastBook and LastUnit
    // must be positive for the program anyway.
    int bookNum = 0;
    int lastBook = 0;
    int lastUnit = 0;
    ContentSettings &settings = reading.content.settings;
    if (featureOk) {
        if (feature->recordCount() < 1 || feature->atEnd()) {
            report.add(Level::Error, QStringLiteral("no-rows"), kFeatureTable,
                       tr("has no rows; the program reads its first"));
        } else {
            const Row row(*feature, rowPlace(kFeatureTable, 1), report);
            settings.caption = row.text(QStringLiteral("FeatureCaption")).value_or(QString());
            // Keeps "could not be read" apart from "read, but not positive". No value gives 0, 5
            // stays 5, -3 stays -3, and a stored 0 becomes min(0, -1) = -1. So 0 means a finding
            // exists already, and a negative result means one is still due.
            const auto orZero = [](std::optional<int> n) { return n && *n > 0 ? *n : (n ? std::min(*n, -1) : 0); };
            bookNum = orZero(row.number(QStringLiteral("BookNum")));
            lastBook = orZero(row.number(QStringLiteral("LastBook")));
            lastUnit = orZero(row.number(QStringLiteral("LastUnit")));
            const QStringList known = {QStringLiteral("FeatureCaption"), QStringLiteral("BookNum"),
                                       QStringLiteral("LastBook"), QStringLiteral("LastUnit")};
            for (const jet::ColumnInfo &column : feature->columns()) {
                if (std::any_of(known.begin(), known.end(), [&column](const QString &name) {
                        return name.compare(column.name, Qt::CaseInsensitive) == 0;
                    }))
                    continue;
                // A column that cannot be read is listed with nothing after the "="; it adds no
                // finding, since these columns are extra information.
                const auto value = feature->value(column.name);
                reading.otherFeatureValues.append(column.name + u'=' + (value ? value.value().toString() : QString()));
            }
            if (bookNum < 0) {
                // The message reads the column again because bookNum may hold the marker -1 where
                // the table holds 0. Setting bookNum to 0 afterwards makes the check below return.
                report.add(Level::Error, QStringLiteral("book-count"), rowPlace(kFeatureTable, 1),
                           tr("BookNum is %1; a library needs at least one book")
                               .arg(feature->value(QStringLiteral("BookNum")).value().toString()));
                bookNum = 0;
            }
        }
    }
    // bookNum is also still 0 when FeatureTable failed its check or has no rows. Past this point
    // FeatureTable is therefore known to be open with a first row, and the later reads from
    // `feature` rest on that.
    if (!bookOk || bookNum == 0)
        return reading;
    const int bookCount = bookNum;

    // Fewer rows than BookNum ends the reading; more rows are accepted, and the surplus is listed
    // as unused.
    const int bookRows = book->recordCount();
    if (bookRows < bookCount) {
        report.add(Level::Error, QStringLiteral("book-count"), kBookTable,
                   tr("has %1 rows, fewer than the %2 books of FeatureTable's BookNum").arg(bookRows).arg(bookCount),
                   tr("set BookNum to the number of books"));
        return reading;
    }
    // 0 is skipped because its finding was added when the value was read. With BookNum 3, a
    // LastBook of 4 is reported here, and so is a stored 0, which arrives as -1.
    if (lastBook != 0 && (lastBook < 1 || lastBook > bookCount))
        report.add(Level::Error, QStringLiteral("start"), rowPlace(kFeatureTable, 1),
                   tr("LastBook is %1, not one of the books 1..%2")
                       .arg(feature->value(QStringLiteral("LastBook")).value().toString())
                       .arg(bookCount),
                   tr("the program starts on that book"));
    // The word table of each book, in step with content.books: both grow by one entry in the same
    // pass of the loop, so index b means the same book in both.
    std::vector<QString> features;
    book->moveFirst();
    // A book's number is its row's position, whatever BookID holds: the first row is book 1.
    for (int i = 1; i <= bookRows && !book->atEnd(); ++i, book->moveNext()) {
        // With BookNum 3 and five rows, rows 4 and 5 end up here; their other columns are not
        // checked.
        if (i > bookCount) {
            const auto name = book->value(QStringLiteral("BookName"));
            reading.unusedBookRows.append(name ? name.value().toString() : QString());
            continue;
        }
        const Row row(*book, rowPlace(kBookTable, i), report);
        // The result is dropped on purpose: the call is made for the finding it adds when the
        // column holds no 16-bit whole number. TotalUnit, UnitID and WordID are checked the same
        // way.
        row.number(QStringLiteral("BookID"));
        const QString name = row.text(QStringLiteral("BookName")).value_or(QString());
        row.number(QStringLiteral("TotalUnit"));
        features.push_back(row.text(QStringLiteral("BookFeature")).value_or(QString()));
        reading.content.books.push_back({name, {}});
    }
    book->close();
    // The count can fall short if the recordset ends before bookCount rows. The start-book check
    // at the end indexes the books by LastBook, so the full number must be there.
    if (!unitOk || int(reading.content.books.size()) != bookCount)
        return reading;

    // Each book's units and each unit's words through the program's own two queries.
    const auto units = jet::createRecordsetWith(options);
    const auto words = jet::createRecordsetWith(options);
    for (std::size_t b = 0; b < reading.content.books.size(); ++b) {
        // The query uses the position, not the stored BookID of the BookTable row: the second book
        // gets the units whose BookID is 2.
        const int bookNumber = int(b + 1);
        ContentBook &bookEntry = reading.content.books[b];
        const QString bookPlace = tr("book %1 %2").arg(bookNumber).arg(quotedText(bookEntry.name));
        // The column list is empty because UnitTable's columns were checked above. A query that
        // fails costs this book its units, and the loop goes on with the next book.
        if (!openChecked(*units,
                         QStringLiteral("select * from UnitTable where BookID = ") + QString::number(bookNumber),
                         kUnitTable, connection, {}, report, bookPlace))
            continue;
        int unitRow = 0;
        for (units->moveFirst(); !units->atEnd(); units->moveNext()) {
            ++unitRow;
            const Row row(*units, tr("%1, unit %2").arg(bookPlace).arg(unitRow), report);
            row.number(QStringLiteral("UnitID"));
            // A unit whose caption could not be read is still added, with an empty caption;
            // leaving it out would shift the numbers of the units after it.
            bookEntry.units.push_back({row.text(QStringLiteral("UnitCaption")).value_or(QString()), {}});
        }
        units->close();
        if (unitRow > std::numeric_limits<qint16>::max())
            report.add(Level::Error, QStringLiteral("too-many"), bookPlace, tr("has more than 32767 units"));
        if (bookEntry.units.empty()) {
            report.add(Level::Warning, QStringLiteral("no-units"), bookPlace,
                       tr("has no units; choosing it shows an empty unit list"));
            continue;
        }
        const QString &table = features[b];
        // Once the word table proves missing or incomplete, the remaining units of this book are
        // skipped, as they would repeat the same finding. The next book starts afresh.
        bool tableOk = true;
        for (std::size_t u = 0; u < bookEntry.units.size() && tableOk; ++u) {
            const int unitNumber = int(u + 1);
            ContentUnit &unitEntry = bookEntry.units[u];
            const QString unitPlace =
                tr("%1, unit %2 %3").arg(bookPlace).arg(unitNumber).arg(quotedText(unitEntry.caption));
            // The table name goes into the query just as BookFeature holds it. The query is run
            // only after the name has matched an entry of the table list, which an empty name,
            // left by an unreadable BookFeature, does not.
            const QString source = QStringLiteral("select * from ") + table + QStringLiteral(" where UnitID = ") +
                                   QString::number(unitNumber);
            if (!tables.value().contains(table, Qt::CaseInsensitive)) {
                report.add(Level::Error, QStringLiteral("no-table"), bookPlace,
                           tr("BookFeature names the word table %1, which does not exist").arg(quotedText(table)));
                tableOk = false;
                break;
            }
            if (!openChecked(*words, source, table, connection,
                             {QStringLiteral("WordID"), QStringLiteral("UnitID"), QStringLiteral("English"),
                              QStringLiteral("Chinese")},
                             report, bookPlace)) {
                tableOk = false;
                break;
            }
            int wordRow = 0;
            for (words->moveFirst(); !words->atEnd(); words->moveNext()) {
                ++wordRow;
                // This place has the position alone, because the English text is not read yet;
                // word.where below adds the text for the checks that run later on the finished
                // content.
                const QString wordPlaceText = tr("%1, word %2").arg(unitPlace).arg(wordRow);
                const Row row(*words, wordPlaceText, report);
                row.number(QStringLiteral("WordID"));
                ContentWord word;
                word.english = row.text(QStringLiteral("English")).value_or(QString());
                word.chinese = row.text(QStringLiteral("Chinese")).value_or(QString());
                word.where = tr("%1, word %2 %3").arg(unitPlace).arg(wordRow).arg(quotedText(word.english));
                // Words with unreadable texts are kept with empty ones, so the unit's word count
                // still matches its rows.
                unitEntry.words.push_back(word);
            }
            words->close();
            if (unitEntry.words.empty())
                report.add(Level::Warning, QStringLiteral("no-words"), unitPlace,
                           tr("has no words; choosing it shows an empty word area"));
        }
    }

    // Kept as stored for the messages and settings below, since lastUnit may hold -1 in place of a
    // stored 0.
    const QVariant lastUnitValue = feature->value(QStringLiteral("LastUnit")).value();
    // Runs only for a valid LastBook, which keeps the index below in range. If that book has 10
    // units, a LastUnit of 11 gives the warning.
    if (lastBook >= 1 && lastBook <= bookCount && lastUnit != 0) {
        const ContentBook &start = reading.content.books[std::size_t(lastBook - 1)];
        if (lastUnit < 1 || lastUnit > int(start.units.size()))
            report.add(Level::Warning, QStringLiteral("start"), rowPlace(kFeatureTable, 1),
                       tr("LastUnit is %1, but book %2 %3 has %4 units")
                           .arg(lastUnitValue.toString())
                           .arg(lastBook)
                           .arg(quotedText(start.name))
                           .arg(start.units.size()),
                       tr("the program opens that book on its unit 1 all the same"));
    }
    // The settings receive the stored numbers, not the -1 marker. A value that could not be read
    // leaves the setting at its default.
    if (lastBook != 0)
        settings.lastBook = feature->value(QStringLiteral("LastBook")).value().toInt();
    if (lastUnit != 0)
        settings.lastUnit = lastUnitValue.toInt();
    feature->close();
    // Set at this one place, after the last stage. It can be true with errors in the report, such
    // as a NULL caption, so it does not by itself mean that the content is complete.
    reading.opened = true;
    return reading;
}

// databasePath is filled in last, so it stays empty when the file was found but could not be read.
LibraryReading readLibrary(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report)
{
    const QString path = scrambler::LibraryFiles(libraryFolder).findFile(layout::kDatabaseFileName);
    if (path.isEmpty()) {
        report.add(Level::Error, QStringLiteral("no-database"), QDir::toNativeSeparators(libraryFolder),
                   tr("holds no %1").arg(layout::kDatabaseFileName));
        return {};
    }
    scrambler::DetectedForm form = scrambler::DetectedForm::Unknown;
    bool ok = false;
    // Gives the clear bytes in memory and leaves the file as it is; `form` tells which form it has
    // on disk.
    const QByteArray bytes = readClear(path, &form, &ok);
    const QString shown = QFileInfo(path).fileName();
    if (!ok) {
        report.add(Level::Error, QStringLiteral("unreadable"), shown, tr("cannot be read"));
        return {};
    }
    // Only a warning, since the bytes can be read either way. checkLibraryFolder replaces it with
    // a note when the program is running on the library.
    if (form == scrambler::DetectedForm::Clear)
        report.add(Level::Warning, QStringLiteral("left-clear"), shown,
                   tr("lies in clear form, as a run that did not end left it"), tr("run lexivox-library repair"));
    LibraryReading reading = readDatabase(bytes, shown, password, jet3CodePage, report);
    reading.databasePath = path;
    return reading;
}

void checkLibraryFolder(const QString &libraryFolder, const QString &password, int jet3CodePage, CheckReport &report)
{
    // The report may already hold errors from before this call, so the reading is judged by
    // whether the count grew, not by the count itself.
    const int errorsBefore = report.count(Level::Error);
    const LibraryReading reading = readLibrary(libraryFolder, password, jet3CodePage, report);
    // Both conditions are needed: with a book or some texts missing, media files that belong to
    // those words would look as if no word used them.
    const bool wordsKnown = reading.opened && report.count(Level::Error) == errorsBefore;
    if (!reading.unusedBookRows.isEmpty())
        report.add(Level::Note, QStringLiteral("unused-books"), kBookTable,
                   tr("has %1 rows after the first BookNum ones, which the program never shows: %2")
                       .arg(reading.unusedBookRows.size())
                       .arg(reading.unusedBookRows.join(QLatin1String(", "))));
    // These checks run even after a failed reading, on whatever content there is, so one run
    // reports as much as it can.
    checkWords(reading.content, report);
    checkTextFit(reading.content, report);
    // The null pointers say that no list of the files taken is wanted here. wordsKnown decides
    // whether files without a word are reported.
    checkMedia(reading.content, libraryFolder, FolderKind::Library, report, nullptr, nullptr, true, wordsKnown);
    // Has to come after checkMedia, which adds left-clear findings for media to the one for the
    // database. While the program runs, clear files are expected, so one note takes the place of
    // all these warnings.
    if (programRunsOn(libraryFolder) && report.countKind(QStringLiteral("left-clear")) > 0) {
        report.removeKind(QStringLiteral("left-clear"));
        report.add(Level::Note, QStringLiteral("running"), QDir::toNativeSeparators(libraryFolder),
                   tr("Lexivox is running on this library: its database and the current word's media lie clear "
                      "until it ends"));
    }
}

} // namespace lexivox::authoring

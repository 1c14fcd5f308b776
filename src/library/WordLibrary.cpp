#include "library/WordLibrary.h"

#include "core/LibraryLayout.h"

#include "jet/ConnectionString.h"
#include "library/LibrarySchema.h"
#include "library/RowReader.h"
#include "library/Translate.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

#include <utility>

namespace lexivox::library {

namespace {

using layout::kDatabaseFileName;
using scrambler::FlipResult;
using scrambler::Form;

using schema::kBookFeature;
using schema::kBookId;
using schema::kBookName;
using schema::kBookNum;
using schema::kBookTable;
using schema::kChinese;
using schema::kEnglish;
using schema::kFeatureCaption;
using schema::kFeatureTable;
using schema::kLastBook;
using schema::kLastUnit;
using schema::kTotalUnit;
using schema::kUnitCaption;
using schema::kUnitId;
using schema::kUnitTable;
using schema::kWordId;

QString describeEntry(folder::EntryType type)
{
    switch (type) {
    case folder::EntryType::Folder:
        return library::tr("a folder");
    case folder::EntryType::Link:
        return library::tr("a symbolic link");
    case folder::EntryType::Fifo:
        return library::tr("a FIFO (named pipe)");
    case folder::EntryType::Device:
        return library::tr("a device");
    case folder::EntryType::Socket:
        return library::tr("a socket");
    case folder::EntryType::None:
    case folder::EntryType::File:
        break;
    }
    return {};
}

} // namespace

Status WordLibrary::openSource(jet::Recordset &recordset, const QString &source, const QString &what) const
{
    if (auto error = recordset.open(source, m_connectionString))
        return Error{error->kind, library::tr("Cannot read %1: %2").arg(what, error->message)};
    return std::nullopt;
}

namespace {

void noteFailure(const FlipResult &result, QStringList &failures)
{
    if (!result.ok())
        failures.push_back(result.error().message);
}

// A database that a flip would not touch cannot be opened in place.
bool databaseLeftAlone(const FlipResult &result)
{
    return !result.ok() || result.value().status == scrambler::FlipStatus::LinkedOutside;
}

// Why a database that a flip would not touch is refused.
Error databaseNotFlipped(const FlipResult &result)
{
    return Error{ErrorKind::FlipFailed, result.ok() ? result.value().note : result.error().message};
}

// The database is clear now: made so, or found so.
bool madeClear(const FlipResult &result)
{
    return result.ok() && (result.value().status == scrambler::FlipStatus::Flipped ||
                           result.value().status == scrambler::FlipStatus::AlreadyInForm);
}

// Flips a word's picture and recording to `form` where the run flips files at
// all (in place), noting what failed. A file linked from outside the library
// is left as it is and taken from the word's media, so that nothing shows or
// plays it (said once a run on stderr).
void flipWordMedia(const scrambler::LibraryFiles &files, bool inPlace, folder::WordMedia &media, Form form,
                   QStringList &failures, QSet<QString> &linkedSaid)
{
    if (!inPlace)
        return;
    const QStringList names = {media.picture(), media.recording()};
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        const FlipResult result = files.flipName(name, form);
        noteFailure(result, failures);
        if (!result.ok() || result.value().status != scrambler::FlipStatus::LinkedOutside)
            continue;
        const bool picture = name == media.picture();
        media = media.without(name);
        if (!linkedSaid.contains(name)) {
            linkedSaid.insert(name);
            std::fprintf(stderr,
                         "lexivox: %s; its word has no %s. Copy the file into the library instead of "
                         "linking it.\n",
                         result.value().note.toLocal8Bit().constData(), picture ? "picture" : "recording");
        }
    }
}

Status flipFailures(const QStringList &failures)
{
    if (failures.isEmpty())
        return std::nullopt;
    return Error{ErrorKind::FlipFailed, failures.join(QLatin1Char('\n'))};
}

} // namespace

WordLibrary::WordLibrary(std::shared_ptr<const folder::LibraryFolder> folder, folder::AccessMode mode,
                         QString libraryPassword, RecordsetFactory recordsetFactory)
    : m_folder(folder ? folder->openedPath() : QString()), m_password(std::move(libraryPassword)),
      m_factory(std::move(recordsetFactory)), m_factoryGiven(bool(m_factory)), m_files(std::move(folder)), m_mode(mode)
{
    if (!m_factory && m_mode == folder::AccessMode::InPlace)
        readDatabaseFromDisk();
}

void WordLibrary::readDatabaseFromDisk(bool scrambledHead)
{
    m_factory = [this, scrambledHead] {
        jet::ReadOptions options;
        options.jet3CodePage = m_jet3CodePage;
        options.scrambledHead = scrambledHead;
        // Through the folder's handle, so a folder moved meanwhile is still
        // read; the connection string's path only names the file in messages.
        options.openFile = [this]() -> Result<std::unique_ptr<QFile>> {
            const folder::LibraryFolder *handle = m_files.folder();
            const QString path = m_files.findFile(kDatabaseFileName);
            if (!handle || path.isEmpty())
                return Error{ErrorKind::MissingFile, {}};
            return folder::openForReading(*handle, QFileInfo(path).fileName());
        };
        return jet::createRecordsetWith(options);
    };
}

QString WordLibrary::shownDatabasePath(const QString &databasePath) const
{
    const QString name = databasePath.isEmpty() ? kDatabaseFileName : QFileInfo(databasePath).fileName();
    return QDir(m_files.folder() ? m_files.folder()->currentPath() : m_folder).filePath(name);
}

WordLibrary::~WordLibrary() = default;

std::optional<QByteArray> WordLibrary::mediaBytes(const QString &name, qint64 largest) const
{
    // A missing or unreadable picture or recording, or one too large to be
    // a word's, shows nothing and plays nothing; why is of no use to the learner.
    if (name.isEmpty())
        return std::nullopt;
    Result<QByteArray> bytes = m_files.readName(name, m_mode != folder::AccessMode::InPlace, largest);
    if (!bytes)
        return std::nullopt;
    return std::move(bytes).value();
}

std::optional<QByteArray> WordLibrary::pictureBytes() const
{
    return mediaBytes(m_currentMedia.picture(), layout::kLargestPictureBytes);
}

std::optional<QByteArray> WordLibrary::recordingBytes(const folder::WordMedia &media) const
{
    return mediaBytes(media.recording(), layout::kLargestRecordingBytes);
}

Status WordLibrary::openDatabaseWithoutWriting()
{
    const QString databasePath = m_files.findFile(kDatabaseFileName);
    const QString shownPath =
        QDir(m_files.folder() ? m_files.folder()->currentPath() : m_folder)
            .filePath(databasePath.isEmpty() ? kDatabaseFileName : QFileInfo(databasePath).fileName());
    m_connectionString = jet::buildConnectionString(m_password, shownPath);
    if (m_factory)
        return std::nullopt;
    if (databasePath.isEmpty())
        return missingDatabase(shownPath);
    // Read where it lies, page by page through the folder's handle, its
    // scrambled head made clear as it is read: never the whole file, and
    // nothing written.
    readDatabaseFromDisk(m_files.detectFileForm(kDatabaseFileName) != scrambler::DetectedForm::Clear);
    return std::nullopt;
}

Status WordLibrary::missingDatabase(const QString &shownPath) const
{
    // Something else under the database's name is named for what it is, and never read.
    if (const folder::LibraryFolder *folder = m_files.folder()) {
        const QString what = describeEntry(folder->look(kDatabaseFileName).type);
        if (!what.isEmpty())
            return Error{
                ErrorKind::Unreadable,
                library::tr("The database file %1 is %2, not a file").arg(QDir::toNativeSeparators(shownPath), what)};
    }
    return Error{ErrorKind::MissingFile,
                 library::tr("The database file %1 does not exist").arg(QDir::toNativeSeparators(shownPath))};
}

Status WordLibrary::refuseOversizedDatabase() const
{
    const folder::LibraryFolder *folder = m_files.folder();
    if (!folder)
        return std::nullopt;
    const QString database = m_files.findFile(kDatabaseFileName);
    const qint64 size = database.isEmpty() ? 0 : folder->look(QFileInfo(database).fileName()).size;
    if (size <= layout::kLargestDatabaseBytes)
        return std::nullopt;
    return Error{ErrorKind::NotJetFile,
                 library::tr("The database file %1 is %2 bytes, more than the %3 a Jet database can hold")
                     .arg(QDir::toNativeSeparators(QDir(folder->currentPath()).filePath(kDatabaseFileName)))
                     .arg(size)
                     .arg(layout::sizeInWords(layout::kLargestDatabaseBytes))};
}

Status WordLibrary::openDatabaseInPlace()
{
    const FlipResult unscrambled = m_files.flipFile(kDatabaseFileName, Form::Clear);
    if (madeClear(unscrambled))
        m_databaseClear = true;
    if (databaseLeftAlone(unscrambled))
        return databaseNotFlipped(unscrambled);

    // The file as it is spelled on disk, so a database found by another
    // letter case is the one that was just made clear; reached through the
    // folder's handle, so a folder moved meanwhile is still read.
    const QString databasePath = m_files.findFile(kDatabaseFileName);
    if (databasePath.isEmpty() && m_files.folder())
        return missingDatabase(QDir(m_files.folder()->currentPath()).filePath(kDatabaseFileName));
    m_connectionString = jet::buildConnectionString(m_password, shownDatabasePath(databasePath));
    return std::nullopt;
}

Status WordLibrary::openLibraryTables()
{
    for (auto *recordset : {&m_featureRecordset, &m_bookRecordset, &m_unitRecordset, &m_wordRecordset}) {
        *recordset = m_factory ? m_factory() : nullptr;
        if (!*recordset)
            return Error{ErrorKind::NotOpen, library::tr("No recordset to read the library with")};
    }
    if (auto error = openSource(*m_featureRecordset, kFeatureTable, kFeatureTable))
        return error;
    return openSource(*m_bookRecordset, kBookTable, kBookTable);
}

Result<WordLibrary::Feature> WordLibrary::readFeature() const
{
    if (m_featureRecordset->recordCount() < 1 || m_featureRecordset->atEnd())
        return badData(library::tr("%1: %2 has no rows").arg(kDatabaseFileName, kFeatureTable));
    Feature feature;
    const std::vector<jet::ColumnInfo> featureColumns = m_featureRecordset->columns();
    const RowReader row(*m_featureRecordset, featureColumns, kFeatureTable, 1);
    if (auto error = row.text(kFeatureCaption, feature.caption))
        return *error;
    if (auto error = row.number(kBookNum, feature.bookCount))
        return *error;
    if (auto error = row.number(kLastBook, feature.lastBook))
        return *error;
    if (auto error = row.number(kLastUnit, feature.lastUnit))
        return *error;

    if (feature.bookCount < 1)
        return badData(library::tr("%1: %2 holds %3: a library needs at least one book")
                           .arg(kDatabaseFileName, place(kFeatureTable, 1, kBookNum))
                           .arg(feature.bookCount));
    const int bookRows = m_bookRecordset->recordCount();
    if (bookRows < feature.bookCount)
        return badData(library::tr("%1: %2 has %3 rows, fewer than the %4 books of %5")
                           .arg(kDatabaseFileName, kBookTable, QString::number(bookRows),
                                QString::number(feature.bookCount), kBookNum));
    if (feature.lastBook < 1 || feature.lastBook > feature.bookCount)
        return badData(library::tr("%1: %2 names book %3, not one of the books 1..%4")
                           .arg(kDatabaseFileName, place(kFeatureTable, 1, kLastBook))
                           .arg(feature.lastBook)
                           .arg(feature.bookCount));
    return feature;
}

Result<std::vector<BookEntry>> WordLibrary::readBooks(qint16 bookCount) const
{
    // Exactly BookNum rows, in the order the file holds them; any further rows
    // are not books of this library.
    std::vector<BookEntry> books(static_cast<std::size_t>(bookCount));
    m_bookRecordset->moveFirst();
    const std::vector<jet::ColumnInfo> bookColumns = m_bookRecordset->columns();
    for (int i = 1; i <= bookCount; ++i) {
        const RowReader row(*m_bookRecordset, bookColumns, kBookTable, i);
        BookEntry &book = books[static_cast<std::size_t>(i - 1)];
        if (auto error = row.number(kBookId, book.BookID))
            return *error;
        if (auto error = row.text(kBookName, book.BookName))
            return *error;
        if (auto error = row.number(kTotalUnit, book.TotalUnit))
            return *error;
        if (auto error = row.text(kBookFeature, book.BookFeature))
            return *error;
        m_bookRecordset->moveNext();
    }
    return books;
}

Status WordLibrary::checkLaterTables(const std::vector<BookEntry> &books) const
{
    // The tables the run reads later, checked now as far as their
    // definitions and page lists, so that a damaged one is refused at start;
    // any other table of the file does not matter.
    QStringList later{kUnitTable};
    for (const BookEntry &book : books) {
        if (!later.contains(book.BookFeature))
            later.append(book.BookFeature);
    }
    for (const QString &table : later) {
        if (auto error = m_unitRecordset->checkTables({table}, m_connectionString))
            return Error{error->kind, library::tr("Cannot read %1: %2").arg(table, error->message)};
    }
    return std::nullopt;
}

Status WordLibrary::openLibrary()
{
    // More than a Jet file can hold is no database: refused before anything
    // of it is read or flipped.
    if (auto error = refuseOversizedDatabase())
        return error;
    if (auto error = m_mode != folder::AccessMode::InPlace ? openDatabaseWithoutWriting() : openDatabaseInPlace())
        return error;
    if (auto error = openLibraryTables())
        return error;

    Result<Feature> feature = readFeature();
    if (!feature)
        return feature.error();
    Result<std::vector<BookEntry>> books = readBooks(feature.value().bookCount);
    if (!books)
        return books.error();
    if (auto error = checkLaterTables(books.value()))
        return error;

    m_featureCaption = feature.value().caption;
    m_bookCount = feature.value().bookCount;
    m_books = std::move(books).value();
    m_currentBook = feature.value().lastBook;
    m_currentUnit = feature.value().lastUnit;
    m_unitRecordsetsOpen = false;
    return std::nullopt;
}

template <typename Entry, typename ReadRow>
Result<std::vector<Entry>> WordLibrary::readRows(jet::Recordset &recordset, const QString &query, const QString &what,
                                                 const QString &rows, ReadRow readRow) const
{
    if (auto error = openSource(recordset, query, what))
        return *error;
    const Result<qint16> count = rowCount(recordset, what);
    if (!count)
        return count.error();
    std::vector<Entry> entries(static_cast<std::size_t>(count.value()));
    recordset.moveFirst();
    const std::vector<jet::ColumnInfo> columns = recordset.columns();
    const auto readOne = readRow(columns);
    for (int i = 1; i <= count.value(); ++i) {
        if (auto error = readOne(RowReader(recordset, columns, rows, i), entries[static_cast<std::size_t>(i - 1)]))
            return *error;
        recordset.moveNext();
    }
    return entries;
}

Result<std::vector<UnitEntry>> WordLibrary::readUnits(qint16 book) const
{
    // The columns are found once per result, not once per row.
    const auto readUnit = [](const std::vector<jet::ColumnInfo> &columns) {
        return [idAt = columnAt(columns, kUnitId),
                captionAt = columnAt(columns, kUnitCaption)](const RowReader &row, UnitEntry &entry) -> Status {
            if (auto error = row.number(kUnitId, entry.UnitID, idAt))
                return error;
            return row.text(kUnitCaption, entry.UnitCaption, captionAt);
        };
    };
    return readRows<UnitEntry>(*m_unitRecordset, schema::unitsOfBook(book),
                               library::tr("the units of book %1").arg(book),
                               library::tr("%1 (book %2)").arg(kUnitTable).arg(book), readUnit);
}

Result<std::vector<WordEntry>> WordLibrary::readWords(qint16 book, qint16 unit) const
{
    const auto readWord = [](const std::vector<jet::ColumnInfo> &columns) {
        return [idAt = columnAt(columns, kWordId), englishAt = columnAt(columns, kEnglish),
                chineseAt = columnAt(columns, kChinese)](const RowReader &row, WordEntry &entry) -> Status {
            if (auto error = row.number(kWordId, entry.WordID, idAt))
                return error;
            if (auto error = row.text(kEnglish, entry.English, englishAt))
                return error;
            return row.text(kChinese, entry.Chinese, chineseAt);
        };
    };
    const QString &wordTable = m_books[static_cast<std::size_t>(book - 1)].BookFeature;
    return readRows<WordEntry>(
        *m_wordRecordset, schema::wordsOfUnit(wordTable, unit),
        library::tr("the words of unit %1 of book %2 (table %3)").arg(unit).arg(book).arg(wordTable),
        library::tr("%1 (unit %2)").arg(wordTable).arg(unit), readWord);
}

Status WordLibrary::loadUnit(qint16 book, qint16 unit)
{
    if (book < 1 || book > m_bookCount)
        return badData(library::tr("There is no book %1: the library has %2 books").arg(book).arg(m_bookCount));

    // The book already loaded, with nothing changed on disk since: its units
    // (the list and the result it came from) are what a new read would give,
    // and so are the words of the unit already loaded.
    const std::optional<DatabaseStamp> stamp = databaseStamp();
    const bool sameBook = m_unitRecordsetsOpen && book == m_loadedBook && stamp && stamp == m_loadedStamp;
    if (sameBook && unit == m_loadedUnit) {
        m_currentWord = 1;
        return std::nullopt;
    }

    // Another unit of the book: the word result is opened anew over the one
    // it holds (a recordset may keep what it knows of an unchanged file).
    if (m_unitRecordsetsOpen && !sameBook) {
        m_unitRecordset->close();
        m_wordRecordset->close();
    }
    m_unitRecordsetsOpen = true;

    // On any failure both results are closed again and the loaded lists stay
    // those of the previous unit.
    auto fail = [this](const Error &error) {
        m_unitRecordset->close();
        m_wordRecordset->close();
        m_unitRecordsetsOpen = false;
        return Status(error);
    };

    std::optional<Result<std::vector<UnitEntry>>> units;
    if (!sameBook) {
        units = readUnits(book);
        if (!*units)
            return fail(units->error());
    }
    Result<std::vector<WordEntry>> words = readWords(book, unit);
    if (!words)
        return fail(words.error());

    if (units) {
        m_unitCount = static_cast<qint16>(units->value().size());
        m_units = std::move(*units).value();
    }
    m_wordCount = static_cast<qint16>(words.value().size());
    m_words = std::move(words).value();
    m_currentWord = 1;
    m_loadedBook = book;
    m_loadedUnit = unit;
    m_loadedStamp = stamp;
    return std::nullopt;
}

std::optional<WordLibrary::DatabaseStamp> WordLibrary::databaseStamp() const
{
    // Read from memory: nothing on disk can change it.
    if (m_mode != folder::AccessMode::InPlace)
        return DatabaseStamp{};
    const folder::LibraryFolder *folder = m_files.folder();
    const QString path = m_files.findFile(kDatabaseFileName);
    if (!folder || path.isEmpty())
        return std::nullopt;
    const folder::EntryInfo info = folder->look(QFileInfo(path).fileName());
    if (info.type != folder::EntryType::File)
        return std::nullopt;
    return DatabaseStamp{info.device, info.inode, info.modifiedMs};
}

Status WordLibrary::selectCurrentWord()
{
    if (m_wordCount > 0 && (m_currentWord < 1 || m_currentWord > m_wordCount))
        return badData(library::tr("There is no word %1: the unit has %2 words").arg(m_currentWord).arg(m_wordCount));

    const bool inPlace = m_mode == folder::AccessMode::InPlace;
    QStringList failures;
    flipWordMedia(m_files, inPlace, m_currentMedia, Form::Scrambled, failures, m_linkedSaid);

    // A unit without words has no current word: the texts become empty.
    if (m_wordCount > 0) {
        const WordEntry &word = m_words[static_cast<std::size_t>(m_currentWord - 1)];
        m_currentEnglish = word.English;
        m_currentChinese = word.Chinese;
        // The one place a word's text becomes the names of its files.
        m_currentMedia = folder::WordMedia::find(m_files.folder(), m_currentEnglish);
    } else {
        m_currentEnglish.clear();
        m_currentChinese.clear();
        m_currentMedia = {};
    }

    flipWordMedia(m_files, inPlace, m_currentMedia, Form::Clear, failures, m_linkedSaid);
    return flipFailures(failures);
}

Status WordLibrary::scrambleAll()
{
    const bool inPlace = m_mode == folder::AccessMode::InPlace;
    QStringList failures;
    flipWordMedia(m_files, inPlace, m_currentMedia, Form::Scrambled, failures, m_linkedSaid);
    // No word's media are clear any more; a second call must not toggle them.
    m_currentEnglish.clear();
    m_currentChinese.clear();
    m_currentMedia = {};

    // The readers let go of the file before its head is rewritten, so the flip
    // is the last thing that touches it.
    for (auto *recordset : {&m_featureRecordset, &m_bookRecordset, &m_unitRecordset, &m_wordRecordset}) {
        if (*recordset)
            (*recordset)->close();
    }
    m_unitRecordsetsOpen = false;

    // Only a database this run made clear, or one found clear: a file of unknown
    // content that was never touched stays as it is.
    if (inPlace && !m_files.findFile(kDatabaseFileName).isEmpty() &&
        (m_databaseClear || m_files.detectFileForm(kDatabaseFileName) == scrambler::DetectedForm::Clear)) {
        const FlipResult scrambled = m_files.flipFile(kDatabaseFileName, Form::Scrambled);
        noteFailure(scrambled, failures);
        if (scrambled.ok())
            m_databaseClear = false;
    }
    return flipFailures(failures);
}

Status WordLibrary::settleAccess(folder::AccessMode mode)
{
    if (m_mode != folder::AccessMode::Pending || mode == folder::AccessMode::Pending)
        return std::nullopt;
    if (mode == folder::AccessMode::ReadOnly) {
        m_mode = mode;
        return std::nullopt;
    }
    // What openLibrary() in place does first.
    const FlipResult unscrambled = m_files.flipFile(kDatabaseFileName, Form::Clear);
    if (databaseLeftAlone(unscrambled))
        return databaseNotFlipped(unscrambled);
    if (madeClear(unscrambled))
        m_databaseClear = true;
    m_mode = mode;

    // The copy in memory goes; the file, clear now, is read as in place. The
    // lists loaded stay (the file holds what the copy held); the next load
    // opens the recordsets anew.
    if (const QString databasePath = m_files.findFile(kDatabaseFileName); !m_factoryGiven && !databasePath.isEmpty()) {
        readDatabaseFromDisk();
        m_connectionString = jet::buildConnectionString(m_password, shownDatabasePath(databasePath));
        for (auto *recordset : {&m_featureRecordset, &m_bookRecordset, &m_unitRecordset, &m_wordRecordset}) {
            if (*recordset)
                *recordset = m_factory();
        }
        m_unitRecordsetsOpen = false;
    }

    // The folders' indexes are complete now: the word's files are found again,
    // as every later step will find them, before they are made clear.
    if (m_currentMedia.named())
        m_currentMedia = folder::WordMedia::find(m_files.folder(), m_currentEnglish);
    QStringList failures;
    flipWordMedia(m_files, true, m_currentMedia, Form::Clear, failures, m_linkedSaid);
    return flipFailures(failures);
}

} // namespace lexivox::library

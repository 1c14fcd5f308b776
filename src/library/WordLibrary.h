#pragma once

#include "core/Result.h"

#include "core/LibraryLayout.h"
#include "folder/LibraryAccess.h"
#include "folder/WordMedia.h"
#include "jet/Recordset.h"
#include "scrambler/LibraryFiles.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lexivox::library {

struct BookEntry
{
    qint16 BookID = 0;
    QString BookName;
    qint16 TotalUnit = 0;
    QString BookFeature; // the name of the book's word table
};

struct UnitEntry
{
    qint16 UnitID = 0;
    QString UnitCaption;
};

struct WordEntry
{
    qint16 WordID = 0;
    QString English;
    QString Chinese;
};

using lexivox::Error;
using lexivox::ErrorKind;
using lexivox::Status;

using RecordsetFactory = std::function<std::unique_ptr<jet::Recordset>()>;

// The one in-memory store of the program: the books, the loaded book's units,
// the loaded unit's words and the current position. Numbers (book, unit, word)
// count from 1, as do the entry accessors book(), unit() and word().
class WordLibrary
{
public:
    // A library reached through its folder's handle. In ReadOnly mode nothing
    // is ever written: the database is read page by page, its scrambled head
    // made clear as it is read (the recordsets of `recordsetFactory`, if
    // given, are used as they are), no file is flipped, and the media are made
    // clear as mediaBytes() reads them.
    // Pending is ReadOnly until settleAccess() says which it is.
    WordLibrary(std::shared_ptr<const folder::LibraryFolder> folder, folder::AccessMode mode, QString libraryPassword,
                RecordsetFactory recordsetFactory = {});
    ~WordLibrary();
    WordLibrary(const WordLibrary &) = delete;
    WordLibrary &operator=(const WordLibrary &) = delete;

    // Makes the database file clear, opens FeatureTable and BookTable, reads the
    // caption, BookNum, LastBook, LastUnit and the first BookNum books.
    Status openLibrary();
    // Loads the units of `book` and the words of its unit `unit`; currentWord
    // becomes 1. A unit without words is not an error: wordCount() is then 0.
    // While the database file has not changed on disk: the unit loaded last,
    // asked for again, keeps its lists and open recordsets as they are;
    // another unit of the book loaded last keeps the book's unit list and its
    // recordset, and only the unit's words are read.
    Status loadUnit(qint16 book, qint16 unit);
    // Makes the word at currentWord current: scrambles the previous word's
    // media, takes the new texts, makes the new word's media clear. With no
    // words loaded the current texts become empty.
    Status selectCurrentWord();
    // The end of a run: scrambles the current word's media, then the database
    // file. Safe to call after a failed openLibrary and more than once.
    // Afterwards no word is current (both texts empty) and the four recordsets
    // are closed, so nothing still reads the file whose head was rewritten.
    Status scrambleAll();
    // Ends the Pending mode. ReadOnly: nothing changes. InPlace: the files
    // become what the in-place protocol would have left by now: the database
    // clear on disk (and read from there from now on, by recordsets of its
    // own unless the library was given a factory) and the current word's
    // media clear; every later step flips on disk. Does nothing in the other
    // modes.
    Status settleAccess(folder::AccessMode mode);

    const QString &connectionString() const { return m_connectionString; }
    const QString &featureCaption() const { return m_featureCaption; }
    qint16 bookCount() const { return m_bookCount; }
    const std::vector<BookEntry> &books() const { return m_books; }
    const BookEntry &book(int number) const { return m_books.at(number - 1); }
    qint16 unitCount() const { return m_unitCount; }
    const std::vector<UnitEntry> &units() const { return m_units; }
    const UnitEntry &unit(int number) const { return m_units.at(number - 1); }
    qint16 wordCount() const { return m_wordCount; }
    const std::vector<WordEntry> &words() const { return m_words; }
    const WordEntry &word(int number) const { return m_words.at(number - 1); }

    qint16 currentBook() const { return m_currentBook; }
    void setCurrentBook(qint16 book) { m_currentBook = book; }
    qint16 currentUnit() const { return m_currentUnit; }
    void setCurrentUnit(qint16 unit) { m_currentUnit = unit; }
    qint16 currentWord() const { return m_currentWord; }
    void setCurrentWord(qint16 word) { m_currentWord = word; }
    const QString &currentEnglish() const { return m_currentEnglish; }
    const QString &currentChinese() const { return m_currentChinese; }
    // The current word's picture and recording, found when it became current
    // (and found again when settleAccess() ends the Pending mode).
    const folder::WordMedia &currentMedia() const { return m_currentMedia; }

    bool unitRecordsetsOpen() const { return m_unitRecordsetsOpen; }
    folder::AccessMode accessMode() const { return m_mode; }
    // library/codePage: the code page of a Jet 3 database's text, 0 to let
    // the reader decide from the file. Set before openLibrary(); applies to
    // the recordsets this library makes itself.
    void setJet3CodePage(int codePage) { m_jet3CodePage = codePage; }

    // The bytes of the current word's picture, and of the recording of a
    // word's media (the audio device asks at its "Open"), read through the
    // folder's handle; in ReadOnly mode made clear in memory by their form.
    // Nothing when the word has none, or it is missing or cannot be read.
    std::optional<QByteArray> pictureBytes() const;
    std::optional<QByteArray> recordingBytes(const folder::WordMedia &media) const;

private:
    std::optional<QByteArray> mediaBytes(const QString &name, qint64 largest) const;
    // The database file where the folder is now, for messages.
    QString shownDatabasePath(const QString &databasePath) const;
    Status openDatabaseWithoutWriting();
    // The steps of openLibrary(), in their order.
    struct Feature
    {
        QString caption;
        qint16 bookCount = 0;
        qint16 lastBook = 0;
        qint16 lastUnit = 0;
    };
    Status refuseOversizedDatabase() const;
    Status openDatabaseInPlace();
    Status openLibraryTables();
    Result<Feature> readFeature() const;
    Result<std::vector<BookEntry>> readBooks(qint16 bookCount) const;
    Status checkLaterTables(const std::vector<BookEntry> &books) const;
    // The steps of loadUnit(): a book's units, a unit's words, one query each.
    Result<std::vector<UnitEntry>> readUnits(qint16 book) const;
    Result<std::vector<WordEntry>> readWords(qint16 book, qint16 unit) const;
    // The rows `query` gives, each read into an Entry by the reader that
    // `readRow` makes for the result's columns; `what` names the result and
    // `rows` its rows in messages.
    template <typename Entry, typename ReadRow>
    Result<std::vector<Entry>> readRows(jet::Recordset &recordset, const QString &query, const QString &what,
                                        const QString &rows, ReadRow readRow) const;
    // The recordsets read the database file on disk; a file in the scrambled
    // form (read-only use) has its head made clear as it is read.
    void readDatabaseFromDisk(bool scrambledHead = false);
    Status missingDatabase(const QString &shownPath) const;
    Status openSource(jet::Recordset &recordset, const QString &source, const QString &what) const;
    // What tells whether the database file changed on disk since a load: its
    // device, inode and modification time (all 0 for a database in memory;
    // nothing when the file can't be looked at, which never counts as unchanged).
    struct DatabaseStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedMs = 0;
        bool operator==(const DatabaseStamp &) const = default;
    };
    std::optional<DatabaseStamp> databaseStamp() const;

    QString m_folder;
    QString m_password;
    RecordsetFactory m_factory;
    bool m_factoryGiven = false;
    scrambler::LibraryFiles m_files;
    folder::AccessMode m_mode = folder::AccessMode::InPlace;
    int m_jet3CodePage = 0;

    QString m_connectionString;
    std::unique_ptr<jet::Recordset> m_featureRecordset;
    std::unique_ptr<jet::Recordset> m_bookRecordset;
    std::unique_ptr<jet::Recordset> m_unitRecordset;
    std::unique_ptr<jet::Recordset> m_wordRecordset;
    bool m_unitRecordsetsOpen = false;
    bool m_databaseClear = false;
    // The unit the open recordsets hold, and the database file as it was then.
    qint16 m_loadedBook = 0;
    qint16 m_loadedUnit = 0;
    std::optional<DatabaseStamp> m_loadedStamp;

    QString m_featureCaption;
    qint16 m_bookCount = 0;
    std::vector<BookEntry> m_books;
    qint16 m_unitCount = 0;
    std::vector<UnitEntry> m_units;
    qint16 m_wordCount = 0;
    std::vector<WordEntry> m_words;

    qint16 m_currentBook = 0;
    qint16 m_currentUnit = 0;
    qint16 m_currentWord = 0;
    QString m_currentEnglish;
    QString m_currentChinese;
    folder::WordMedia m_currentMedia;
    // The media files linked from outside the library said on stderr this run.
    QSet<QString> m_linkedSaid;
};

} // namespace lexivox::library

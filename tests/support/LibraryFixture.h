#pragma once

#include "jet/Jet4Writer.h"
#include "scrambler/LibraryFiles.h"

#include <QDateTime>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// Fixture word libraries for the tests: a database, its settings file and the
// media folders, written into a folder (usually a QTemporaryDir) and stored
// scrambled, as a library lies on disk between two runs.
namespace lexivox::testsupport {

struct FixtureWord
{
    QString english;
    QString chinese;
};

struct FixtureUnit
{
    QString caption;
    std::vector<FixtureWord> words;
};

struct FixtureBook
{
    QString name;
    std::vector<FixtureUnit> units;
    QString feature; // the word table's name; empty: "Book<n>Words"
};

inline const QString kFixturePassword = QStringLiteral("kermivant");

// A library ready to be written. The tables are plain jet::TableSpec values:
// a test alters them (drops a column, puts a NULL or a 40000, adds rows, drops a
// table) between building and writing.
struct LibraryFixture
{
    // FeatureTable (FeatureCaption, BookNum, LastBook, LastUnit), BookTable
    // (BookID, BookName, TotalUnit, BookFeature), UnitTable (UnitID, BookID,
    // UnitCaption) and one word table per book (WordID, UnitID, English,
    // Chinese). Books and units are numbered by position from 1: BookTable.BookID
    // and UnitTable.BookID hold the book's number, a word's UnitID the unit's
    // number within its book; UnitTable.UnitID and WordID run on through the
    // whole library. BookNum is the number of books, LastBook and LastUnit are 1.
    static LibraryFixture fromBooks(const std::vector<FixtureBook> &books,
                                    const QString &caption = QStringLiteral("Fixture Edition"));
    // One book "Book 1" of one unit "Unit 1" holding the given words.
    static LibraryFixture oneUnit(const std::vector<FixtureWord> &words);

    std::vector<jet::TableSpec> tables; // written in this order

    QString password = kFixturePassword;         // of the database file
    QString settingsPassword = kFixturePassword; // written to lexivox.ini
    bool writeDatabase = true;
    bool writeSettings = true;
    bool scramble = true; // leave every database and media file in scrambled form

    struct Picture
    {
        QString english;
        QSize size;
    };
    std::vector<Picture> pictures;
    QStringList recordings;
    QHash<QString, QByteArray> recordingBytes; // English text -> its recording's content, instead of a made one
    QString pictureFolder = QStringLiteral("Pics");
    QString voiceFolder = QStringLiteral("voice");
    QString pictureSuffix = QStringLiteral(".jpg");
    QString voiceSuffix = QStringLiteral(".wav");

    // The table of that name, or nullptr.
    jet::TableSpec *table(const QString &name);
    void removeTable(const QString &name);

    void addPicture(const QString &english, QSize size = QSize(64, 48));
    void addRecording(const QString &english);
    // A picture and a recording for every word of every table that has an
    // English column, empty texts left out.
    void addMediaForEveryWord(QSize size = QSize(64, 48));

    // Writes the library into `folder` (created if needed). Returns an error
    // message, or nothing.
    std::optional<QString> write(const QString &folder) const;
};

// Column helpers; `column` must exist (they abort the test run otherwise).
int columnIndex(const jet::TableSpec &table, const QString &column);
void dropColumn(jet::TableSpec &table, const QString &column);
// Sets the value of a column in row `row` (counted from 0).
void setValue(jet::TableSpec &table, int row, const QString &column, const QVariant &value);
QVariant valueAt(const jet::TableSpec &table, int row, const QString &column);

// A JPEG of `size` pixels, its colours derived from `seed`.
QByteArray makeJpeg(QSize size, const QString &seed = {});
// A short 8 kHz 16-bit mono PCM wave file, its tone derived from `seed`.
QByteArray makeWav(const QString &seed = {}, int milliseconds = 100);
// Writes `bytes` as the file at `path`, making the folders it is in.
bool writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

// The library folder at `folder` held open as the program holds it; null when
// it cannot be opened.
std::shared_ptr<const folder::LibraryFolder> openFolder(const QString &folder);

// The file names of a library folder.
QString databasePath(const QString &folder);
QString picturePath(const QString &folder, const QString &english);   // Pics/<english>.jpg
QString recordingPath(const QString &folder, const QString &english); // voice/<english>.wav

scrambler::DetectedForm formOf(const QString &path);
// The files under `folder`, relative to it and sorted, that are not in the
// scrambled form of their format (clear, or of no format we know). The settings
// file lexivox.ini, which is never scrambled, is left out.
QStringList filesNotScrambled(const QString &folder);
// Every file under `folder` by relative path, with its content.
using FolderSnapshot = std::map<QString, QByteArray>;
FolderSnapshot snapshot(const QString &folder);
// The relative paths of a snapshot's files, sorted.
QStringList fileNames(const FolderSnapshot &files);
// The files (relative paths, sorted) that were added, removed or changed under
// `folder` since `before` was taken.
QStringList filesChangedSince(const FolderSnapshot &before, const QString &folder);
// A snapshot in a line, for a failed QCOMPARE: each file's name, size and the
// start of its bytes' hash (with `times`, each file's modification time too).
QByteArray describeSnapshot(const FolderSnapshot &files, const std::map<QString, QDateTime> &times = {});

} // namespace lexivox::testsupport

// Found by QCOMPARE (through the map's key type, QString).
char *toString(const lexivox::testsupport::FolderSnapshot &files);

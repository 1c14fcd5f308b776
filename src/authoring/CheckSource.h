#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"
#include "authoring/WordList.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Reading and checking a source folder, the teacher's editable form of a library:
//
//   words.tsv    (or words.csv, in the encodings and with the separators
//                that WordList.h reads) first line "book<TAB>unit<TAB>english<TAB>chinese",
//                optionally with "<TAB>bookNumber" and/or "<TAB>unitNumber";
//                the columns named in any order, also by their Chinese
//                names (wordColumnNames()); then one word a line. Books are numbered in
//                the order they first appear, units in the order they first
//                appear within their book; words keep file order. With the
//                number columns, books (units) are told apart by number rather
//                than by name, so two books of one name stay two books.
//                Empty lines are skipped; fields are taken exactly as written,
//                with the escapes \t \n \r \\ (see FieldEscapes.h).
//   library.ini  optional:  [library]  caption=<edition caption>  lastBook=<n>
//                lastUnit=<n>  (defaults: empty caption, 1, 1); ';' or '#'
//                starts a comment line; a value in double quotes keeps the
//                blanks at its ends and may use the escapes.
//   pictures/    optional: <english>.jpg, or .jpeg .png .webp .bmp .gif (MediaConvert.h)
//   recordings/  optional: <english>.wav, or .mp3 .ogg .flac ... (MediaConvert.h)
namespace lexivox::authoring {

inline const QString kWordListFileName = QStringLiteral("words.tsv");
inline const QString kLibraryIniFileName = QStringLiteral("library.ini");
inline const QString kPicturesSourceFolder = QStringLiteral("pictures");
inline const QString kRecordingsSourceFolder = QStringLiteral("recordings");

// One media file that a library gets, made from one file of the source.
struct SourceMedia
{
    QString source;      // path in the source folder
    QString libraryName; // English text + extension, spelled as the first word that uses it
    QString english;     // the word's text and where it first stands, for messages
    QString where;
};

struct SourceAnalysis
{
    LibraryContent content;
    std::vector<SourceMedia> pictures;
    std::vector<SourceMedia> recordings;
    CheckReport report;
    QString wordList;        // the word list read, its encoding and separator, in a teacher's words
    QString wordListDetails; // the same with the encoding's name and why each was taken
    // The word list was read and its words are the words meant: false when
    // it cannot be read, or reads as English and Chinese swapped. The media
    // and the window are not checked then; what they would find only
    // follows from the word list's errors.
    bool wordListRead = false;
};

struct SourceOptions
{
    std::optional<TextEncoding> encoding; // read the word list in this one rather than recognise it
    bool decodeMedia = true;              // false: the caller converts the media and reports what it cannot use
    bool shrinkPictures = false;          // the build scales pictures larger than sharpPictureSize() down
    bool checkTextFit = true; // false: the caller runs checkTextFit() itself (the build, beside the conversion)
};

// The checks a word list's reading makes of each word line's four texts
// (book name, unit caption, English, Chinese): too long for the database, or
// holding a character beyond U+FFFF (errors at `where`). False when one
// fails: the line gives no word.
class WordTextCheck
{
public:
    WordTextCheck();
    bool check(const QString &bookName, const QString &unitCaption, const QString &english, const QString &chinese,
               const QString &where, CheckReport &report) const;

private:
    QString m_what[4];
};

// Which script each word's English and Chinese texts are written in, taken
// line by line, and what the reading reports of it: Chinese characters in
// the English texts, none in the Chinese ones (warnings; for most of the words,
// one on the header line), or both at once, the columns swapped (an error).
struct ScriptJudgement
{
    void take(int line, const QString &english, const QString &chinese);
    // False when the columns are swapped: the words are not the words meant.
    bool report(const QString &fileName, const QString &englishName, const QString &chineseName,
                CheckReport &report) const;

    int englishJudged = 0; // words whose English text has a letter
    int chineseJudged = 0;
    std::vector<std::pair<int, QString>> englishInHan; // line, text
    std::vector<std::pair<int, QString>> chineseWithoutHan;
};

// Reads everything and reports every problem found; an error in the report
// means no library can be built from the folder.
SourceAnalysis analyseSource(const QString &sourceFolder, const SourceOptions &options = {});

// The first part of analyseSource(): the word list, library.ini and the
// checks of the words themselves (no media, no text fit).
SourceAnalysis readSourceWords(const QString &sourceFolder, const SourceOptions &options = {});

// The error on a word list `fileName` without a word (when it has no other error).
void reportNoWords(const QString &fileName, CheckReport &report);

// library.ini's start (lastBook, lastUnit) against the books and units of
// `content` (their names and units; no words needed), as readSourceWords()
// checks it, for `libraryIni` as the file's bytes (null: there is none).
// Only the start's findings are reported.
void checkSourceStart(const QByteArray &libraryIni, const LibraryContent &content, CheckReport &report);

// True when `folder` looks like a source folder (it holds a word list or one of
// the source's media folders).
bool looksLikeSourceFolder(const QString &folder);

} // namespace lexivox::authoring

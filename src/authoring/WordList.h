#pragma once

#include "authoring/CheckReport.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

// The word list of a source folder as teachers save it from a spreadsheet:
// words.tsv (tabs) or words.csv (commas or semicolons, quoted as Excel,
// LibreOffice and WPS write it), in UTF-8 with or without a byte order mark,
// UTF-16 with one, or GBK / GB18030 (what "ANSI" is on a Chinese Windows).
namespace lexivox::authoring {

inline const QString kTsvWordListFileName = QStringLiteral("words.tsv");
inline const QString kCsvWordListFileName = QStringLiteral("words.csv");

enum class TextEncoding
{
    Utf8,
    Utf16,   // with a byte order mark; little-endian without one when forced
    Gb18030, // GBK and GB2312 are subsets
};

// "utf-8", "utf-16", "gbk", "gb18030" (and "utf8", "utf16", "gb2312", "cp936",
// "ansi"), any letter case; nullopt for other names.
std::optional<TextEncoding> textEncodingFromName(const QString &name);
// "words.tsv line 3": a line of a source file as the findings name it.
QString lineOf(const QString &file, int line);
QString textEncodingName(TextEncoding encoding);
// The names --encoding takes, for messages and help.
QString textEncodingNames();

struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    QString plain; // the encoding as a teacher knows it: "GBK (简体中文 Windows), as Excel and WPS save it in China"
    QString reason; // why this encoding, with the figures: "its byte order mark says UTF-8", ...
    // When the bytes cannot be read: the first bad line, what is wrong, the fix.
    int badLine = 0;
    QString problem;
    QString hint;
};

// Decodes a word list. Without `forced` the encoding is recognised and never
// guessed: a byte order mark decides; else valid UTF-8 is UTF-8; else GBK
// needs evidence, a valid GB18030 decoding of the whole file whose two-byte
// characters lie in A1-FE at least nine times in ten (as GB2312 Chinese text
// has them). Anything else, and a file that is not valid in a forced
// encoding, is a problem naming the first bad line.
DecodedText decodeWordListBytes(const QByteArray &bytes, std::optional<TextEncoding> forced = std::nullopt);

// The columns of a word list, named in its header line.
enum class WordColumn
{
    Book,
    Unit,
    English,
    Chinese,
    BookNumber, // optional
    UnitNumber, // optional
};
inline constexpr int kWordColumnCount = 6;
inline constexpr int kRequiredWordColumns = 4;

// Whether a word list of `books` needs the number columns: the reader tells
// books, and one book's units, apart by name, so two books of one name or two
// units of one book with one caption are kept apart only by their numbers.
// `books` are anything with a `name` and `units` that have a `caption`.
template <typename Books>
bool needsNumberColumns(const Books &books)
{
    std::set<QString> bookNames;
    for (const auto &book : books) {
        if (!bookNames.insert(book.name).second)
            return true;
        std::set<QString> captions;
        for (const auto &unit : book.units) {
            if (!captions.insert(unit.caption).second)
                return true;
        }
    }
    return false;
}

// The names a header may give a column, letter case and blanks ignored:
// book (教材, 书, 册), unit (单元, 课, 课文), english (英文, 单词, 英语),
// chinese (中文, 释义, 意思, 中文意思), bookNumber, unitNumber.
QStringList wordColumnNames(WordColumn column);
// The column a header field names, or nullopt.
std::optional<WordColumn> wordColumnOfName(const QString &name);
// The column's own name, as messages call it: "english", ... (translated).
QString wordColumnName(WordColumn column);

// A header line read by name: the columns may stand in any order.
struct WordListHeader
{
    int index[kWordColumnCount] = {-1, -1, -1, -1, -1, -1}; // field of each column, or -1
    struct Twice
    {
        WordColumn column;
        std::vector<int> fields;
    };
    std::vector<Twice> twice;        // columns named more than once
    std::vector<int> unknown;        // fields that name no column
    std::vector<WordColumn> missing; // required columns not named

    int of(WordColumn column) const { return index[int(column)]; }
    bool complete() const { return twice.empty() && unknown.empty() && missing.empty(); }
};
WordListHeader readWordListHeader(const QStringList &fields);

struct WordListRecord
{
    int line = 0; // 1-based line in the file
    QStringList fields;
};

// The records of decoded text one at a time, as splitRecords() below gives
// them all (blank records left out, a broken one reported to `problems`).
class RecordReader
{
public:
    RecordReader(QString text, QChar separator, bool quoted, QString fileName);
    // The next record; false at the end of the text.
    bool next(WordListRecord &record, CheckReport *problems);

private:
    QString m_text;
    QChar m_separator;
    bool m_quoted = false;
    QString m_fileName;
    qsizetype m_at = 0;
    int m_line = 1;
};

struct WordList
{
    QString fileName; // words.tsv or words.csv
    TextEncoding encoding = TextEncoding::Utf8;
    QChar separator;
    QString encodingPlain; // DecodedText::plain
    QString encodingReason;
    QString separatorReason;
    // Every line, the header first, in file order. Blank lines, and lines
    // whose fields are all empty (a spreadsheet's empty rows), are left out.
    std::vector<WordListRecord> records;
    // Read line by line: `records` holds the header line alone, and the
    // lines after it come from here, one at a time.
    std::optional<RecordReader> rest;

    QString separatorName() const; // "tabs", "commas", "semicolons"
    // One line for the summaries: the file, its encoding as a teacher knows
    // it and the separator; with `details` the encoding's name and why each
    // was taken, with the figures.
    QString description(bool details = false) const;
};

// Splits decoded text into records of `separator`-separated fields.
// With `quoted` (CSV) a field that starts with a double quote runs to the
// next lone quote, "" standing for one; such a field that holds a line break
// is an error in `problems` naming its line, and its record is left out.
// Without (TSV) fields are taken as written, with the escapes of
// FieldEscapes.h. Lines end in LF or CRLF.
std::vector<WordListRecord> splitRecords(const QString &text, QChar separator, bool quoted, const QString &fileName,
                                         CheckReport *problems);

// Reads words.tsv or words.csv of `sourceFolder` (an error if neither or both
// are there) into records. A CSV's separator is the one that splits the
// header line into fields that name the four columns (in any order). What cannot be read goes into `report`; nothing
// is returned when the file as a whole cannot be.
// With `lineByLine` the lines after the header are left to WordList::rest
// (a large list is never held split whole).
std::optional<WordList> readWordListFile(const QString &sourceFolder, std::optional<TextEncoding> forced,
                                         CheckReport &report, bool lineByLine = false);

} // namespace lexivox::authoring

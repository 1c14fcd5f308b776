#pragma once

#include <QString>

#include <vector>

// The content of a word library as the program sees it, whether read from a
// source folder or from a library: books in order, each book's units in
// order, each unit's words in order, and the settings that choose where the
// program starts.
namespace lexivox::authoring {

struct ContentWord
{
    QString english;
    QString chinese;
    QString where; // "words.tsv line 3" or "book 1, unit 2, word 3": for messages
};

struct ContentUnit
{
    QString caption;
    std::vector<ContentWord> words;
};

struct ContentBook
{
    QString name;
    std::vector<ContentUnit> units;
};

struct ContentSettings
{
    QString caption;
    int lastBook = 1;
    int lastUnit = 1;
};

struct LibraryContent
{
    ContentSettings settings;
    std::vector<ContentBook> books;

    int unitTotal() const;
    int wordTotal() const;
    // Where word `w` of unit `u` of book `b` (all 0-based) stands, for
    // messages: its `where`, or for a library read without word places the
    // book, unit and word as libraryWordPlace() names them.
    QString placeOf(std::size_t b, std::size_t u, std::size_t w) const;
};

// Where word `w` of unit `u` (0-based) of book number `bookNumber` stands,
// as LibraryContent::placeOf() names it.
QString placeInBook(int bookNumber, const ContentBook &book, std::size_t u, std::size_t w);

// A library's word for messages: book 1 "Grade 3", unit 2 "Fruit", word 4 "apple" (1-based numbers).
QString libraryWordPlace(int book, const QString &bookName, int unit, const QString &caption, int word,
                         const QString &english);

// Where a word stands, for messages: book 1 "Grade 3", unit 2 "Fruit", word 4 "apple".
QString wordPlace(int book, const ContentBook &bookEntry, int unit, const ContentUnit &unitEntry, int word,
                  const ContentWord &wordEntry);

// Whether a word's English text can name its picture and recording: not
// empty, and safe as a file name (no / or \, no control character, not . or ..).
// The words of other texts have no media; checks and exports pass them over.
bool namesMedia(const QString &english);

// A text for a message, in double quotes, with control characters made visible.
QString quotedText(const QString &text);

} // namespace lexivox::authoring

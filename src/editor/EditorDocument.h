#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"
#include "authoring/WordList.h"
#include "core/Result.h"
#include "editor/EditorMedia.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the editor holds of one library: its books, units and words as the
// teacher edits them, where they came from and how to write them back.
namespace lexivox::editor {

struct EditorWord
{
    QString english;
    QString chinese;
    int origin = -1; // the line of the source's word list it was read from (index into SourceFormat::lines), or -1
};

struct EditorUnit
{
    QString caption;
    std::vector<EditorWord> words;
    QString number; // the source's unitNumber field for its words, when the list has that column
};

struct EditorBook
{
    QString name;
    std::vector<EditorUnit> units;
    QString number; // the source's bookNumber field
};

// How a source folder's word list is written, so that a save gives back
// every line nobody changed byte for byte.
struct SourceFormat
{
    QString fileName = authoring::kTsvWordListFileName;
    authoring::TextEncoding encoding = authoring::TextEncoding::Utf8;
    QChar separator = u'\t';
    bool byteOrderMark = false;
    bool bigEndian = false;   // UTF-16 as its byte order mark says
    bool quoteAll = false;    // a CSV whose every field stands in double quotes
    QString lineEnd = QStringLiteral("\n");
    int columnCount = 4;
    int columns[authoring::kWordColumnCount] = {0, 1, 2, 3, -1, -1}; // field of each column, or -1
    QString header;           // the header line as read, without its end; empty: written anew
    QString headerEnd;
    // Every word line as read: its text without the line end, the end, its
    // fields, and the lines before it that hold no word (blank lines, lines
    // the reader could not take), each with its end, written back before it.
    struct Line
    {
        QString text;
        QString end;
        QStringList fields;
        QString before;
    };
    std::vector<Line> lines;
    QString trailing;          // the lines after the last word that hold none
    bool lastLineEnded = true; // the file's last line had a line end
};

enum class DocumentKind
{
    New,     // nothing on the disk yet
    Source,  // a source folder (word list, library.ini, pictures/, recordings/)
    Library, // a library folder as the program uses it
};

struct EditorDocument
{
    DocumentKind kind = DocumentKind::New;
    QString folder; // absolute; empty for a new library
    authoring::ContentSettings settings;
    authoring::ContentSettings savedSettings; // as the folder holds them
    std::vector<EditorBook> books;
    SourceFormat format;     // Source: the word list's form; New and Library: UTF-8 with tabs
    QString password;        // Library: its database password
    int jet3CodePage = 0;    // Library: the code page its lexivox.ini gives a Jet 3 database's text, or 0
    bool readOnly = false;   // Library in use by the program, or on a medium this user cannot write
    QString readOnlyReason;
    authoring::CheckReport report; // what the reading found
    MediaEdits media;              // pictures and recordings set since the last save

    int wordTotal() const;
    authoring::LibraryContent content() const;
};

// Reads a library folder (the tools' whole-library read) or a source folder
// (the toolkit's word-list reader), whichever `folder` is. A library that
// the program has open, or that this user cannot write, opens read-only.
Result<EditorDocument> openFolder(const QString &folder);
Result<EditorDocument> openSourceFolder(const QString &folder);
Result<EditorDocument> openLibraryFolder(const QString &folder);
// A new library: one book with one unit, no words.
EditorDocument newDocument();

// The books of a word list file (a CSV or TSV as the build reads one), to be
// added to a document; the findings of its reading in `report`.
Result<std::vector<EditorBook>> importWordList(const QString &file, authoring::CheckReport *report);

// The units without words and the books without units of `document`, as
// "book ▸ unit" or "book": a word list holds a unit only through its words,
// so a save (of either form, since a library is built from one) leaves them out.
QStringList placesWithoutWords(const EditorDocument &document);

// The word list of `document` as a source folder writes it, in its form.
QByteArray wordListBytes(const EditorDocument &document);
// library.ini of `document`; `previous` (the file's text, or empty) keeps its other lines.
QByteArray libraryIniBytes(const authoring::ContentSettings &settings, const QByteArray &previous);

// Writes what was opened back where it came from: a source folder's word
// list (and library.ini, when its settings changed) in place; a library
// rebuilt as the build makes it, under its lock, all or nothing.
Status save(EditorDocument &document);
// Writes `document` as a source folder in `folder` (new or empty), its media with it.
Status saveAsSource(EditorDocument &document, const QString &folder);
// Builds `document` as it stands, unsaved edits included, as a library in
// `folder` (new or empty) that says it is to be used read-only; neither
// `document` nor what it was opened from is touched.
Status buildTrialLibrary(const EditorDocument &document, const QString &folder);
// Builds `document` as a library in `folder` (new, empty or a library, which it replaces).
Status saveAsLibrary(EditorDocument &document, const QString &folder);

} // namespace lexivox::editor

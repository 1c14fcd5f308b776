/*
 * Reads a source folder's word list and library.ini into books, units and words, and reports each
 * problem with its place instead of stopping at the first. A line of the list is dropped when it
 * breaks a rule, and reading goes on with the next, so the content can be partial when the report
 * holds errors. The word list has to be read before the start position is checked, since lastBook
 * and lastUnit are compared with the books found. The full analysis then adds the text fit and the
 * media findings to the same report.
 */
#include "authoring/CheckSource.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckTextFit.h"
#include "authoring/FieldEscapes.h"
#include "authoring/WordList.h"

#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace lexivox::authoring {

namespace {

constexpr int kMaxTextLength = 255;
// 32767, the limit for the books, for the units of all books together and for the words of one
// book.
constexpr int kMaxNumber = std::numeric_limits<qint16>::max();

QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::authoring", text);
}

// One line of library.ini, with its own validity flag so that a bad line can be reported by number
// while the others are still used.
struct Line
{
    QString text;
    bool valid = true; // valid UTF-8
};

// Splits a UTF-8 file into lines without their line ends.
std::optional<QString> readLines(const QString &path, std::vector<Line> *lines)
{
    // The result is the failure: an empty optional means the file was read, a string says why it
    // could not be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray bytes = file.readAll();
    // The byte order mark would otherwise stay in front of the first line, and a [library] there
    // would not be seen as a section.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Splitting before decoding is sound because in UTF-8 the byte of a line feed never occurs
    // inside a longer character.
    const QList<QByteArray> raw = bytes.split('\n');
    for (QByteArray line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A new decoder for each line keeps an error in one line from marking the following ones
        // as invalid.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(line);
        lines->push_back({text, !decoder.hasError()});
    }
    // The text "a\nb\n" splits into "a", "b" and an empty piece, which is dropped here. Only one
    // is removed, so further blank lines at the end stay and line numbers are not shifted.
    if (!lines->empty() && lines->back().text.isEmpty() && lines->back().valid)
        lines->pop_back(); // the line end of the last line
    return std::nullopt;
}

// How a line that is not tab-separated seems to be separated, for messages.
struct Separation
{
    QStringList fields;
    QString separator; // "tabs", "commas", "semicolons"
};

// A tab decides at once, and so does a line with neither comma nor semicolon, which comes back as
// one field. Otherwise the more frequent sign wins and a tie goes to commas: "a;b, c;d;e" has one
// comma and three semicolons, so it gives four fields. Quotes are not looked at, which is enough
// for a message.
Separation separationOf(const QString &line)
{
    if (line.contains(u'\t') || (!line.contains(u',') && !line.contains(u';')))
        return {line.split(u'\t'), tr("tabs")};
    if (line.count(u',') >= line.count(u';'))
        return {line.split(u','), tr("commas")};
    return {line.split(u';'), tr("semicolons")};
}

// False when the text breaks a rule (an error in the report).
bool checkText(const QString &text, const QString &what, const QString &where, CheckReport &report)
{
    // Both rules are tested even when the first fails, so one text can give two findings. The
    // length is in UTF-16 units, so a character beyond U+FFFF counts as two.
    bool ok = true;
    if (text.size() > kMaxTextLength) {
        report.add(Level::Error, QStringLiteral("too-long"), where,
                   tr("the %1 is %2 characters long; at most %3 fit").arg(what).arg(text.size()).arg(kMaxTextLength),
                   tr("shorten it"));
        ok = false;
    }
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        report.add(Level::Error, QStringLiteral("beyond-bmp"), where,
                   tr("the %1 holds a character beyond U+FFFF, which the database cannot store").arg(what));
        ok = false;
    }
    return ok;
}

// The defaults describe a header of just the four required columns. Once the header is read, count
// is the exact number of fields each later line must have.
struct Columns
{
    int bookNumber = -1; // index of the optional columns, or -1
    int unitNumber = -1;
    int count = 4;
};

// The header line; false when it is not one.
bool readHeader(const WordList &list, Columns *columns, CheckReport &report)
{
    const QString where = lineOf(list.fileName, 1);
    const QString expected = tr("expected book, unit, english, chinese separated by %1").arg(list.separatorName());
    if (list.records.empty() || list.records.front().line != 1) {
        report.add(Level::Error, QStringLiteral("header"), where, tr("the header line is missing"),
                   tr("make the first line book<TAB>unit<TAB>english<TAB>chinese"));
        return false;
    }
    const QStringList &fields = list.records.front().fields;
    // A tab list whose header came out as one field was probably saved with another separator.
    // This gets its own message with a hint, and a header without commas or semicolons goes on to
    // the general test below.
    if (list.separator == u'\t' && fields.size() == 1) {
        const Separation separation = separationOf(fields.front());
        if (separation.separator != tr("tabs")) {
            report.add(Level::Error, QStringLiteral("header"), where,
                       tr("line 1 has %1 fields separated by %2; %3")
                           .arg(separation.fields.size())
                           .arg(separation.separator, expected),
                       tr("save the list as tab-separated text, or name the file %1").arg(kCsvWordListFileName));
            return false;
        }
    }
    // Only the comparison ignores case and outer spaces, so " Book" passes as book; the message
    // below quotes the header as it was written.
    QStringList given = fields;
    for (QString &field : given)
        field = field.trimmed().toLower();
    const QStringList header = {QStringLiteral("book"), QStringLiteral("unit"), QStringLiteral("english"),
                                QStringLiteral("chinese")};
    bool ok = given.size() >= 4 && given.size() <= 6 && given.mid(0, 4) == header;
    // The two optional columns may come in either order, each at most once. With unitnumber fifth
    // and booknumber sixth, unitNumber becomes 4 and bookNumber 5; a repeated or unknown name
    // falls through to the last branch and fails the header.
    for (int i = 4; ok && i < given.size(); ++i) {
        if (given[i] == QLatin1String("booknumber") && columns->bookNumber < 0)
            columns->bookNumber = i;
        else if (given[i] == QLatin1String("unitnumber") && columns->unitNumber < 0)
            columns->unitNumber = i;
        else
            ok = false;
    }
    if (!ok) {
        report.add(Level::Error, QStringLiteral("header"), where,
                   tr("the header line is %1 (%2 fields); %3, optionally followed by bookNumber and unitNumber")
                       .arg(quotedText(fields.join(list.separator)))
                       .arg(fields.size())
                       .arg(expected),
                   list.separator == u'\t'
                       ? tr("make the first line book<TAB>unit<TAB>english<TAB>chinese")
                       : tr("make the first line book%1unit%1english%1chinese").arg(list.separator));
        return false;
    }
    columns->count = int(given.size());
    return true;
}

void readWordList(const QString &sourceFolder, const SourceOptions &options, LibraryContent *content,
                  QString *description, CheckReport &report)
{
    const std::optional<WordList> list = readWordListFile(sourceFolder, options.encoding, report);
    if (!list)
        return;
    *description = list->description();
    // Without an accepted header the meaning of the fields is unknown, so no line is read and the
    // content stays empty.
    Columns columns;
    if (!readHeader(*list, &columns, report))
        return;

    // Books are keyed by name, or by number with the bookNumber column; units likewise within their book.
    std::map<QString, int> bookIndex;
    // unitIndex, bookWords and bookNameLine run parallel to content->books: entry b belongs to
    // book b, so all of them must grow together where a book is added.
    std::vector<std::map<QString, int>> unitIndex;
    std::vector<int> bookWords;
    std::vector<QStringList> bookNameLine; // for messages: where a numbered book got its name
    int unitTotal = 0;
    int wordTotal = 0;
    // Set by the first limit that is passed, whether of books, units or words. Later lines over a
    // limit are dropped without another finding, which keeps a huge list from filling the report.
    bool tooMany = false;
    // The same for every line but its number.
    const QString linePlace = tr("%1 line %2").arg(list->fileName);
    // In the order of fields 0 to 3, since the loop below uses one index for both.
    const QString what[] = {tr("book name"), tr("unit caption"), tr("English text"), tr("Chinese text")};
    for (std::size_t i = 1; i < list->records.size(); ++i) {
        const QString where = linePlace.arg(list->records[i].line);
        const QStringList &fields = list->records[i].fields;
        if (fields.size() != columns.count) {
            const QString line = fields.join(list->separator);
            // In a tab list the line is split again by the separator it seems to use, so "A,B,c,d"
            // is reported as 4 fields separated by commas where 4 separated by tabs were expected,
            // rather than as 1 field.
            const Separation separation =
                list->separator == u'\t' ? separationOf(line) : Separation{fields, list->separatorName()};
            // The hint is given only for too many fields, where a separator inside a text is the
            // likely cause.
            report.add(Level::Error, QStringLiteral("field-count"), where,
                       tr("the line has %1 fields separated by %2; expected %3 separated by %4")
                           .arg(separation.fields.size())
                           .arg(separation.separator)
                           .arg(columns.count)
                           .arg(list->separatorName()),
                       fields.size() <= columns.count ? QString()
                       : list->separator == u'\t'     ? tr("write a tab inside a text as \\t")
                                                  : tr("put a text holding %1 in double quotes").arg(list->separator));
            continue;
        }
        const QString &bookName = fields[0];
        const QString &unitCaption = fields[1];
        const QString &english = fields[2];
        const QString &chinese = fields[3];
        bool bad = false;
        // checkText stands before the || so that it runs for each field; with bad first, the
        // problems after the first bad field would go unreported.
        for (int f = 0; f < 4; ++f)
            bad = !checkText(fields[f], what[f], where, report) || bad;
        // The prefix tells a name from a number: a book named 3 has the key n3, book number 3 has
        // #3. Without number columns, the name alone decides which book or unit a line belongs to.
        QString bookKey = u'n' + bookName;
        QString unitKey = u'n' + unitCaption;
        for (const auto &[column, key, what] :
             {std::tuple{columns.bookNumber, &bookKey, QStringLiteral("bookNumber")},
              std::tuple{columns.unitNumber, &unitKey, QStringLiteral("unitNumber")}}) {
            if (column < 0)
                continue;
            // The key is built from the parsed number and not from the text, so 7 and 07 mean the
            // same book. A failed number leaves a useless key, but the line is dropped below
            // before the key is looked up.
            bool ok = false;
            const int number = fields[column].toInt(&ok);
            if (!ok || number < 1) {
                report.add(Level::Error, QStringLiteral("bad-number"), where,
                           tr("%1 is %2; expected a whole number from 1 on").arg(what, quotedText(fields[column])));
                bad = true;
            }
            *key = u'#' + QString::number(number);
        }
        // Nothing has been added so far, so a line with a bad field leaves no empty book or unit
        // behind.
        if (bad)
            continue;

        auto bookIt = bookIndex.find(bookKey);
        if (bookIt == bookIndex.end()) {
            if (content->books.size() == std::size_t(kMaxNumber)) {
                if (!tooMany)
                    report.add(Level::Error, QStringLiteral("too-many"), where,
                               tr("more than %1 books").arg(kMaxNumber));
                tooMany = true;
                continue;
            }
            // The index is the size before the push, so it must be taken first. Books thus stand
            // in the order of their first line, which is also the order lastBook counts in.
            bookIt = bookIndex.emplace(bookKey, int(content->books.size())).first;
            content->books.push_back({bookName, {}});
            unitIndex.emplace_back();
            bookWords.push_back(0);
            bookNameLine.push_back({where});
        }
        const std::size_t b = std::size_t(bookIt->second);
        ContentBook &book = content->books[b];
        if (book.name != bookName) {
            report.add(Level::Error, QStringLiteral("number-name"), where,
                       tr("book number %1 is named %2 here but %3 at %4")
                           .arg(fields[columns.bookNumber], quotedText(bookName), quotedText(book.name),
                                bookNameLine[b].first()),
                       tr("give every line of one book the same name"));
            continue;
        }
        // Units are looked up within their book, so the same caption or number in two books gives
        // two units.
        std::map<QString, int> &units = unitIndex[b];
        auto unitIt = units.find(unitKey);
        if (unitIt == units.end()) {
            // Every unit has its own UnitID in UnitTable, a 16-bit number.
            if (unitTotal == kMaxNumber) {
                if (!tooMany)
                    report.add(Level::Error, QStringLiteral("too-many"), where,
                               tr("more than %1 units").arg(kMaxNumber));
                tooMany = true;
                continue;
            }
            // Counted over all books, unlike the word count below, which starts anew for each
            // book.
            ++unitTotal;
            unitIt = units.emplace(unitKey, int(book.units.size())).first;
            book.units.push_back({unitCaption, {}});
        }
        ContentUnit &unit = book.units[std::size_t(unitIt->second)];
        // As with the book name, a difference is possible only with the unitNumber column, which
        // makes its use as an index valid.
        if (unit.caption != unitCaption) {
            report.add(Level::Error, QStringLiteral("number-name"), where,
                       tr("unit number %1 of book %2 is named %3 here but %4 before")
                           .arg(fields[columns.unitNumber], quotedText(bookName), quotedText(unitCaption),
                                quotedText(unit.caption)),
                       tr("give every line of one unit the same caption"));
            continue;
        }
        if (bookWords[b] == kMaxNumber) {
            if (!tooMany)
                report.add(Level::Error, QStringLiteral("too-many"), where,
                           tr("book %1 has more than %2 words").arg(quotedText(bookName)).arg(kMaxNumber));
            tooMany = true;
            continue;
        }
        ++bookWords[b];
        ++wordTotal;
        // The word keeps its line's place, so a later finding on it can name where it was written.
        unit.words.push_back({english, chinese, where});
    }
    // If errors were reported already, they are left to explain the empty list; this one is for a
    // list that is well formed but ends after its header.
    if (wordTotal == 0 && !report.hasErrors())
        report.add(Level::Error, QStringLiteral("no-words"), list->fileName, tr("no words after the header line"),
                   tr("add one line per word: book, unit, english, chinese"));
}

// Quotes are needed to keep outer spaces, which the caller trims, and only a quoted value is
// unescaped. The length test keeps a lone quote sign from counting as both the opening and the
// closing one.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return unescapeField(value.mid(1, value.size() - 2));
    return value;
}

// library.ini is read by hand rather than through QSettings, which would split
// a caption at its commas.
void readSettings(const QString &sourceFolder, ContentSettings *settings, int *lastBookLine, int *lastUnitLine,
                  CheckReport &report)
{
    // The file is optional: without it the settings and both line numbers stay as the caller set
    // them.
    const QString path = QDir(sourceFolder).filePath(kLibraryIniFileName);
    if (!QFileInfo::exists(path))
        return;
    std::vector<Line> lines;
    if (auto failure = readLines(path, &lines)) {
        report.add(Level::Error, QStringLiteral("unreadable"), kLibraryIniFileName,
                   tr("cannot read: %1").arg(*failure));
        return;
    }
    // sectionSeen separates two cases for a key outside [library]: before any section the key
    // itself is reported, under a wrong section it is skipped because the section already was.
    bool inLibrary = false;
    bool sectionSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QString where = lineOf(kLibraryIniFileName, lineNumber);
        if (!lines[i].valid) {
            report.add(Level::Error, QStringLiteral("not-utf8"), where, tr("the line is not valid UTF-8 text"),
                       tr("save library.ini as UTF-8"));
            continue;
        }
        const QString line = lines[i].text.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inLibrary =
                line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("library"), Qt::CaseInsensitive) == 0;
            sectionSeen = true;
            if (!inLibrary)
                report.add(Level::Error, QStringLiteral("ini"), where,
                           tr("found the section %1; the only section is [library]").arg(line));
            continue;
        }
        // The first equals sign ends the key, so caption=a=b gives the value a=b.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            report.add(Level::Error, QStringLiteral("ini"), where,
                       tr("found %1; expected key=value").arg(quotedText(line)));
            continue;
        }
        if (!inLibrary) {
            if (!sectionSeen)
                report.add(Level::Error, QStringLiteral("ini"), where, tr("a key before the [library] section"),
                           tr("start the file with the line [library]"));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = unquoted(line.mid(equals + 1).trimmed());
        if (key.compare(QLatin1String("caption"), Qt::CaseInsensitive) == 0) {
            (void)checkText(value, tr("caption"), where, report);
            // The caption is stored even when checkText has reported it. When a key is repeated,
            // the last accepted value wins.
            settings->caption = value;
            continue;
        }
        // The value and its line number are chosen as a pair, so that checkStart can point to the
        // line that set the value.
        int *number = nullptr;
        int *numberLine = nullptr;
        if (key.compare(QLatin1String("lastBook"), Qt::CaseInsensitive) == 0) {
            number = &settings->lastBook;
            numberLine = lastBookLine;
        } else if (key.compare(QLatin1String("lastUnit"), Qt::CaseInsensitive) == 0) {
            number = &settings->lastUnit;
            numberLine = lastUnitLine;
        } else {
            report.add(Level::Error, QStringLiteral("ini"), where,
                       tr("found the key %1; the keys are caption, lastBook and lastUnit").arg(quotedText(key)));
            continue;
        }
        bool ok = false;
        // A refused value leaves the earlier setting and its line untouched. Since nothing below 1
        // gets through, checkStart can subtract 1 to get an index.
        const int parsed = value.toInt(&ok);
        if (!ok || parsed < 1) {
            report.add(Level::Error, QStringLiteral("ini"), where,
                       tr("%1 is %2; expected a whole number from 1 on").arg(key, quotedText(value)));
            continue;
        }
        *number = parsed;
        *numberLine = lineNumber;
    }
}

void checkStart(const ContentSettings &settings, const LibraryContent &content, int lastBookLine, int lastUnitLine,
                CheckReport &report)
{
    // With no books at all, any start position would fail, and the finding would say nothing about
    // library.ini.
    if (content.books.empty())
        return;
    // Line numbers begin at 1, so 0 means that the key was not set in library.ini, and only the
    // file is named.
    const auto where = [](int line) { return line ? lineOf(kLibraryIniFileName, line) : kLibraryIniFileName; };
    // Both numbers count from 1: with two books, lastBook=2 is the last one accepted. The return
    // is needed because the unit is checked inside that book, which does not exist here.
    if (settings.lastBook > int(content.books.size())) {
        report.add(Level::Error, QStringLiteral("start"), where(lastBookLine),
                   tr("lastBook=%1 names no book; words.tsv has %2").arg(settings.lastBook).arg(content.books.size()),
                   tr("the program starts on that book"));
        return;
    }
    const ContentBook &book = content.books[std::size_t(settings.lastBook - 1)];
    if (settings.lastUnit > int(book.units.size()))
        report.add(Level::Error, QStringLiteral("start"), where(lastUnitLine),
                   tr("lastUnit=%1 names no unit of book %2 %3, which has %4")
                       .arg(settings.lastUnit)
                       .arg(settings.lastBook)
                       .arg(quotedText(book.name))
                       .arg(book.units.size()));
}

} // namespace

// Any one of these is enough, so a folder that is only partly set up is recognised too. The kind
// of entry counts: a folder that bears the word list's name is not taken for the list.
bool looksLikeSourceFolder(const QString &folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(kWordListFileName)).isFile() ||
           QFileInfo(dir.filePath(kCsvWordListFileName)).isFile() ||
           QFileInfo(dir.filePath(kLibraryIniFileName)).isFile() ||
           QFileInfo(dir.filePath(kPicturesSourceFolder)).isDir() ||
           QFileInfo(dir.filePath(kRecordingsSourceFolder)).isDir();
}

SourceAnalysis readSourceWords(const QString &sourceFolder, const SourceOptions &options)
{
    SourceAnalysis analysis;
    if (!QFileInfo(sourceFolder).isDir()) {
        analysis.report.add(Level::Error, QStringLiteral("no-folder"), QDir::toNativeSeparators(sourceFolder),
                            tr("is not a folder"));
        return analysis;
    }
    readWordList(sourceFolder, options, &analysis.content, &analysis.wordList, analysis.report);
    int lastBookLine = 0;
    int lastUnitLine = 0;
    readSettings(sourceFolder, &analysis.content.settings, &lastBookLine, &lastUnitLine, analysis.report);
    // Runs after both readers, since it compares the settings from one with the books from the
    // other.
    checkStart(analysis.content.settings, analysis.content, lastBookLine, lastUnitLine, analysis.report);
    checkWords(analysis.content, analysis.report);
    return analysis;
}

SourceAnalysis analyseSource(const QString &sourceFolder, const SourceOptions &options)
{
    SourceAnalysis analysis = readSourceWords(sourceFolder, options);
    // readSourceWords gives back only its report when the folder is missing, so the test is
    // repeated here to keep the later checks from adding findings about a folder that is not
    // there.
    if (!QFileInfo(sourceFolder).isDir())
        return analysis;
    if (options.checkTextFit)
        checkTextFit(analysis.content, analysis.report);
    // The check refers to analysis.content and does not own it, so the content has to stay in
    // place until report() is done.
    const SourceMediaCheck media(analysis.content, sourceFolder, listSourceMedia(sourceFolder));
    media.report(analysis.report, options.decodeMedia, &analysis.pictures, &analysis.recordings);
    return analysis;
}

} // namespace lexivox::authoring

#include "authoring/CheckSource.h"
#include "authoring/Translate.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckTextFit.h"
#include "authoring/FieldEscapes.h"
#include "authoring/WordList.h"

#include "scrambler/LibraryFiles.h"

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

// One line of library.ini, with its own validity flag so that a bad line can be reported by number
// while the others are still used.
struct Line
{
    QString text;
    bool valid = true; // valid UTF-8
};

// Splits UTF-8 text into lines without their line ends.
void splitLines(QByteArray bytes, std::vector<Line> *lines)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QList<QByteArray> raw = bytes.split('\n');
    for (QByteArray line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(line);
        lines->push_back({text, !decoder.hasError()});
    }
    if (!lines->empty() && lines->back().text.isEmpty() && lines->back().valid)
        lines->pop_back(); // the line end of the last line
}

// Splits a UTF-8 file into lines without their line ends.
std::optional<QString> readLines(const QString &path, std::vector<Line> *lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    splitLines(file.readAll(), lines);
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

// "line 2 "红色", line 3 "蓝色"": the first lines of a column's texts, for messages.
QString exampleLines(const std::vector<std::pair<int, QString>> &examples)
{
    QStringList shown;
    for (std::size_t i = 0; i < examples.size() && i < 2; ++i)
        shown.append(tr("line %1 %2").arg(examples[i].first).arg(quotedText(examples[i].second)));
    return shown.join(tr(", "));
}

bool hasHan(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// "a, b or c".
QString alternatives(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    const QString comma = tr(", ", "between names");
    return tr("%1 or %2").arg(names.mid(0, names.size() - 1).join(comma), names.last());
}

// The header line in the list's own separator, for hints.
QString headerExample(const WordList &list)
{
    return list.separator == u'\t' ? QStringLiteral("book<TAB>unit<TAB>english<TAB>chinese")
                                   : QStringLiteral("book%1unit%1english%1chinese").arg(list.separator);
}

// The header line, its columns by name in any order; false when it is not one.
bool readHeader(const WordList &list, WordListHeader *columns, int *count, CheckReport &report)
{
    const QString where = lineOf(list.fileName, 1);
    if (list.records.empty() || list.records.front().line != 1) {
        report.add(Level::Error, QStringLiteral("header"), where, tr("the header line is missing"),
                   tr("make the first line %1").arg(headerExample(list)));
        return false;
    }
    const QStringList &fields = list.records.front().fields;
    if (list.separator == u'\t' && fields.size() == 1) {
        const Separation separation = separationOf(fields.front());
        if (separation.separator != tr("tabs")) {
            report.add(Level::Error, QStringLiteral("header"), where,
                       tr("line 1 has %1 fields separated by %2; expected book, unit, english, chinese separated by "
                          "%3")
                           .arg(separation.fields.size())
                           .arg(separation.separator, list.separatorName()),
                       tr("save the list as tab-separated text, or name the file %1").arg(kCsvWordListFileName));
            return false;
        }
    }
    const WordListHeader header = readWordListHeader(fields);
    // A line that names at most one of the four columns is a word (whose
    // English may well be "book"), not a header with mistakes.
    const int named = int(std::count_if(std::begin(header.index), std::begin(header.index) + kRequiredWordColumns,
                                        [](int index) { return index >= 0; }));
    if (named <= 1) {
        report.add(
            Level::Error, QStringLiteral("no-header"), where,
            tr("there is no header row: the first line is a word (%1)").arg(quotedText(fields.join(list.separator))),
            tr("insert a first line that names the columns: %1").arg(headerExample(list)));
        return false;
    }
    const auto column = [&fields](int i) { return tr("column %1 %2").arg(i + 1).arg(quotedText(fields[i])); };
    for (const WordListHeader::Twice &twice : header.twice) {
        QStringList shown;
        for (const int i : twice.fields)
            shown.append(column(i));
        report.add(Level::Error, QStringLiteral("header"), where,
                   tr("the header names the %1 column more than once: %2")
                       .arg(wordColumnName(twice.column), shown.join(tr(", "))),
                   tr("keep one of them"));
    }
    for (const int i : header.unknown) {
        report.add(Level::Error, QStringLiteral("header"), where, tr("the header's %1 names no column").arg(column(i)),
                   tr("the columns are book, unit, english and chinese, and optionally bookNumber and unitNumber; "
                      "\"lexivox-library build --help\" lists their Chinese names"));
    }
    for (const WordColumn missing : header.missing) {
        report.add(Level::Error, QStringLiteral("header"), where,
                   tr("the header has no %1 column").arg(wordColumnName(missing)),
                   tr("add a column named %1").arg(alternatives(wordColumnNames(missing))));
    }
    if (!header.complete())
        return false;
    *columns = header;
    *count = int(fields.size());
    return true;
}

// A line whose number of fields is not the header's (an error).
void reportFieldCount(const WordList &list, const QStringList &fields, int columnCount, const QString &where,
                      CheckReport &report)
{
    const QString line = fields.join(list.separator);
    const Separation separation =
        list.separator == u'\t' ? separationOf(line) : Separation{fields, list.separatorName()};
    report.add(Level::Error, QStringLiteral("field-count"), where,
               tr("the line has %1 fields separated by %2; expected %3 separated by %4")
                   .arg(separation.fields.size())
                   .arg(separation.separator)
                   .arg(columnCount)
                   .arg(list.separatorName()),
               fields.size() <= columnCount ? QString()
               : list.separator == u'\t'    ? tr("write a tab inside a text as \\t")
                                            : tr("put a text holding %1 in double quotes").arg(list.separator));
}

// One word line's fields by column, and the keys of its book and unit: the
// name, or the number with the bookNumber / unitNumber column.
struct WordLine
{
    QString where;
    QString bookName;
    QString unitCaption;
    QString english;
    QString chinese;
    QString bookKey;
    QString unitKey;
    QString bookNumber; // as written, for messages
    QString unitNumber;
};

// The fields of a line; false when one breaks a rule (errors in the report).
bool readWordLine(const QStringList &fields, const WordListHeader &columns, const WordTextCheck &textCheck,
                  WordLine &line, CheckReport &report)
{
    line.bookName = fields[columns.of(WordColumn::Book)];
    line.unitCaption = fields[columns.of(WordColumn::Unit)];
    line.english = fields[columns.of(WordColumn::English)];
    line.chinese = fields[columns.of(WordColumn::Chinese)];
    bool bad = !textCheck.check(line.bookName, line.unitCaption, line.english, line.chinese, line.where, report);
    line.bookKey = u'n' + line.bookName;
    line.unitKey = u'n' + line.unitCaption;
    for (const auto &[column, key, written, name] :
         {std::tuple{columns.of(WordColumn::BookNumber), &line.bookKey, &line.bookNumber, QStringLiteral("bookNumber")},
          std::tuple{columns.of(WordColumn::UnitNumber), &line.unitKey, &line.unitNumber,
                     QStringLiteral("unitNumber")}}) {
        if (column < 0)
            continue;
        *written = fields[column];
        bool ok = false;
        const int number = written->toInt(&ok);
        if (!ok || number < 1) {
            report.add(Level::Error, QStringLiteral("bad-number"), line.where,
                       tr("%1 is %2; expected a whole number from 1 on").arg(name, quotedText(*written)));
            bad = true;
        }
        *key = u'#' + QString::number(number);
    }
    return !bad;
}

// Where the word lines' words go, in the order their books and units first
// appear, within the numbers the database holds. (Its texts are made by free
// functions: a tr() in a class would file them under the class.)
struct Placement
{
    LibraryContent &content;
    std::map<QString, int> bookIndex;              // book key -> index
    std::vector<std::map<QString, int>> unitIndex; // per book: unit key -> index
    std::vector<int> bookWords;
    std::vector<QString> bookNameLine; // for messages: where a numbered book got its name
    int unitTotal = 0;
    int wordTotal = 0;
    bool tooMany = false;
};

// One error for all that does not fit: the first.
void reportTooMany(Placement &placement, const QString &where, const QString &message, CheckReport &report)
{
    if (!placement.tooMany)
        report.add(Level::Error, QStringLiteral("too-many"), where, message);
    placement.tooMany = true;
}

std::optional<std::size_t> bookOf(Placement &placement, const WordLine &line, CheckReport &report)
{
    LibraryContent &content = placement.content;
    auto bookIt = placement.bookIndex.find(line.bookKey);
    if (bookIt == placement.bookIndex.end()) {
        if (content.books.size() == std::size_t(kMaxNumber)) {
            reportTooMany(placement, line.where, tr("more than %1 books").arg(kMaxNumber), report);
            return std::nullopt;
        }
        bookIt = placement.bookIndex.emplace(line.bookKey, int(content.books.size())).first;
        content.books.push_back({line.bookName, {}});
        placement.unitIndex.emplace_back();
        placement.bookWords.push_back(0);
        placement.bookNameLine.push_back(line.where);
    }
    const std::size_t b = std::size_t(bookIt->second);
    const ContentBook &book = content.books[b];
    if (book.name != line.bookName) {
        report.add(
            Level::Error, QStringLiteral("number-name"), line.where,
            tr("book number %1 is named %2 here but %3 at %4")
                .arg(line.bookNumber, quotedText(line.bookName), quotedText(book.name), placement.bookNameLine[b]),
            tr("give every line of one book the same name"));
        return std::nullopt;
    }
    return b;
}

ContentUnit *unitOf(Placement &placement, std::size_t b, const WordLine &line, CheckReport &report)
{
    ContentBook &book = placement.content.books[b];
    std::map<QString, int> &units = placement.unitIndex[b];
    auto unitIt = units.find(line.unitKey);
    if (unitIt == units.end()) {
        // Every unit has its own UnitID in UnitTable, a 16-bit number.
        if (placement.unitTotal == kMaxNumber) {
            reportTooMany(placement, line.where, tr("more than %1 units").arg(kMaxNumber), report);
            return nullptr;
        }
        ++placement.unitTotal;
        unitIt = units.emplace(line.unitKey, int(book.units.size())).first;
        book.units.push_back({line.unitCaption, {}});
    }
    ContentUnit &unit = book.units[std::size_t(unitIt->second)];
    if (unit.caption != line.unitCaption) {
        report.add(Level::Error, QStringLiteral("number-name"), line.where,
                   tr("unit number %1 of book %2 is named %3 here but %4 before")
                       .arg(line.unitNumber, quotedText(line.bookName), quotedText(line.unitCaption),
                            quotedText(unit.caption)),
                   tr("give every line of one unit the same caption"));
        return nullptr;
    }
    return &unit;
}

void placeWord(Placement &placement, const WordLine &line, CheckReport &report)
{
    const std::optional<std::size_t> b = bookOf(placement, line, report);
    if (!b)
        return;
    ContentUnit *unit = unitOf(placement, *b, line, report);
    if (!unit)
        return;
    if (placement.bookWords[*b] == kMaxNumber) {
        reportTooMany(placement, line.where,
                      tr("book %1 has more than %2 words").arg(quotedText(line.bookName)).arg(kMaxNumber), report);
        return;
    }
    ++placement.bookWords[*b];
    ++placement.wordTotal;
    unit->words.push_back({line.english, line.chinese, line.where});
}

// False when the list cannot be read, or its words cannot be the words meant
// (the English and Chinese columns swapped): nothing follows from them then.
bool readWordList(const QString &sourceFolder, const SourceOptions &options, LibraryContent *content,
                  QString *description, QString *details, CheckReport &report)
{
    // The lines are taken one at a time as they are split: the list is held
    // whole only as its text.
    std::optional<WordList> list = readWordListFile(sourceFolder, options.encoding, report, true);
    if (!list)
        return false;
    *description = list->description();
    *details = list->description(true);
    WordListHeader columns;
    int columnCount = 0;
    WordListRecord record;
    if (!readHeader(*list, &columns, &columnCount, report)) {
        // The lines are still split for the quoted fields that break them.
        while (list->rest->next(record, &report)) {
        }
        return false;
    }
    ScriptJudgement scripts;
    Placement placement{*content, {}, {}, {}, {}};
    const WordTextCheck textCheck;
    // The same for every line but its number.
    const QString linePlace = tr("%1 line %2").arg(list->fileName);
    while (list->rest->next(record, &report)) {
        WordLine line;
        line.where = linePlace.arg(record.line);
        if (record.fields.size() != columnCount) {
            reportFieldCount(*list, record.fields, columnCount, line.where, report);
            continue;
        }
        const bool good = readWordLine(record.fields, columns, textCheck, line, report);
        scripts.take(record.line, line.english, line.chinese);
        if (good)
            placeWord(placement, line, report);
    }
    if (placement.wordTotal == 0 && !report.hasErrors())
        reportNoWords(list->fileName, report);

    const QStringList &header = list->records.front().fields;
    return scripts.report(list->fileName, header[columns.of(WordColumn::English)].trimmed(),
                          header[columns.of(WordColumn::Chinese)].trimmed(), report);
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
void readSettingsLines(const std::vector<Line> &lines, ContentSettings *settings, int *lastBookLine, int *lastUnitLine,
                       CheckReport &report);

void readSettings(const QString &sourceFolder, ContentSettings *settings, int *lastBookLine, int *lastUnitLine,
                  CheckReport &report)
{
    const QString path = QDir(sourceFolder).filePath(kLibraryIniFileName);
    if (!QFileInfo::exists(path))
        return;
    std::vector<Line> lines;
    if (auto failure = readLines(path, &lines)) {
        report.add(Level::Error, QStringLiteral("unreadable"), kLibraryIniFileName,
                   tr("cannot read: %1").arg(*failure));
        return;
    }
    readSettingsLines(lines, settings, lastBookLine, lastUnitLine, report);
}

// library.ini's lines: its settings, the lines of lastBook and lastUnit, and what is wrong in them.
void readSettingsLines(const std::vector<Line> &lines, ContentSettings *settings, int *lastBookLine, int *lastUnitLine,
                       CheckReport &report)
{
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
            settings->caption = value;
            continue;
        }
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

namespace {

QString textName(int field)
{
    switch (field) {
    case 0:
        return tr("book name");
    case 1:
        return tr("unit caption");
    case 2:
        return tr("English text");
    default:
        break;
    }
    return tr("Chinese text");
}

bool reportScripts(const ScriptJudgement &scripts, const QString &fileName, const QString &englishName,
                   const QString &chineseName, CheckReport &report)
{
    // English in Chinese characters, Chinese without them: both at once, for
    // most of the words, is a header that names the columns the wrong way round.
    const bool englishIsChinese =
        !scripts.englishInHan.empty() && scripts.englishInHan.size() * 2 > std::size_t(scripts.englishJudged);
    const bool chineseIsNot =
        !scripts.chineseWithoutHan.empty() && scripts.chineseWithoutHan.size() * 2 > std::size_t(scripts.chineseJudged);
    const QString headerPlace = lineOf(fileName, 1);
    if (englishIsChinese && chineseIsNot) {
        report.add(Level::Error, QStringLiteral("swapped-columns"), headerPlace,
                   tr("the %1 column holds Chinese text: %2; are the columns swapped?")
                       .arg(englishName, exampleLines(scripts.englishInHan)),
                   tr("the %1 column holds none (%2): swap the names %3 and %1 in the header line")
                       .arg(chineseName, exampleLines(scripts.chineseWithoutHan), englishName));
        return false;
    }
    if (englishIsChinese) {
        report.add(Level::Warning, QStringLiteral("chinese-in-english"), headerPlace,
                   tr("the %1 column holds Chinese text: %2").arg(englishName, exampleLines(scripts.englishInHan)),
                   tr("the English text is what the learner types and what names the pictures and recordings"));
    } else {
        for (const auto &[line, text] : scripts.englishInHan)
            report.add(Level::Warning, QStringLiteral("chinese-in-english"), lineOf(fileName, line),
                       tr("the English text %1 is written in Chinese characters").arg(quotedText(text)),
                       tr("put the English word in the %1 column and its meaning in the %2 column")
                           .arg(englishName, chineseName));
    }
    if (chineseIsNot) {
        report.add(
            Level::Warning, QStringLiteral("no-chinese"), headerPlace,
            tr("the %1 column holds no Chinese text: %2").arg(chineseName, exampleLines(scripts.chineseWithoutHan)),
            tr("the learner sees it as the word's Chinese meaning"));
    } else {
        for (const auto &[line, text] : scripts.chineseWithoutHan)
            report.add(Level::Warning, QStringLiteral("no-chinese"), lineOf(fileName, line),
                       tr("the Chinese text %1 holds no Chinese characters").arg(quotedText(text)),
                       tr("put the word's Chinese meaning in the %1 column").arg(chineseName));
    }
    return true;
}

} // namespace

WordTextCheck::WordTextCheck() : m_what{textName(0), textName(1), textName(2), textName(3)} {}

bool WordTextCheck::check(const QString &bookName, const QString &unitCaption, const QString &english,
                          const QString &chinese, const QString &where, CheckReport &report) const
{
    bool ok = true;
    for (const auto &[f, text] :
         {std::pair{0, &bookName}, std::pair{1, &unitCaption}, std::pair{2, &english}, std::pair{3, &chinese}})
        ok = checkText(*text, m_what[f], where, report) && ok;
    return ok;
}

void ScriptJudgement::take(int line, const QString &english, const QString &chinese)
{
    if (hasLetter(english)) {
        ++englishJudged;
        if (hasHan(english))
            englishInHan.push_back({line, english});
    }
    if (hasLetter(chinese)) {
        ++chineseJudged;
        if (!hasHan(chinese))
            chineseWithoutHan.push_back({line, chinese});
    }
}

bool ScriptJudgement::report(const QString &fileName, const QString &englishName, const QString &chineseName,
                             CheckReport &report) const
{
    return reportScripts(*this, fileName, englishName, chineseName, report);
}

bool looksLikeSourceFolder(const QString &folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(kWordListFileName)).isFile() ||
           QFileInfo(dir.filePath(kCsvWordListFileName)).isFile() ||
           QFileInfo(dir.filePath(kLibraryIniFileName)).isFile() ||
           !libraryMediaFolder(folder, kPicturesSourceFolder).isEmpty() ||
           !libraryMediaFolder(folder, kRecordingsSourceFolder).isEmpty();
}

SourceAnalysis readSourceWords(const QString &sourceFolder, const SourceOptions &options)
{
    SourceAnalysis analysis;
    if (!QFileInfo(sourceFolder).isDir()) {
        analysis.report.add(Level::Error, QStringLiteral("no-folder"), QDir::toNativeSeparators(sourceFolder),
                            tr("is not a folder"));
        return analysis;
    }
    analysis.wordListRead = readWordList(sourceFolder, options, &analysis.content, &analysis.wordList,
                                         &analysis.wordListDetails, analysis.report);
    int lastBookLine = 0;
    int lastUnitLine = 0;
    readSettings(sourceFolder, &analysis.content.settings, &lastBookLine, &lastUnitLine, analysis.report);
    checkStart(analysis.content.settings, analysis.content, lastBookLine, lastUnitLine, analysis.report);
    if (analysis.wordListRead)
        checkWords(analysis.content, analysis.report);
    return analysis;
}

void reportNoWords(const QString &fileName, CheckReport &report)
{
    report.add(Level::Error, QStringLiteral("no-words"), fileName, tr("no words after the header line"),
               tr("add one line per word: book, unit, english, chinese"));
}

void checkSourceStart(const QByteArray &libraryIni, const LibraryContent &content, CheckReport &report)
{
    ContentSettings settings;
    int lastBookLine = 0;
    int lastUnitLine = 0;
    if (!libraryIni.isNull()) {
        std::vector<Line> lines;
        splitLines(libraryIni, &lines);
        CheckReport settingsFindings; // library.ini's own findings are not asked for
        readSettingsLines(lines, &settings, &lastBookLine, &lastUnitLine, settingsFindings);
    }
    checkStart(settings, content, lastBookLine, lastUnitLine, report);
}

SourceAnalysis analyseSource(const QString &sourceFolder, const SourceOptions &options)
{
    SourceAnalysis analysis = readSourceWords(sourceFolder, options);
    // Without the words, what the media and the window would make of them says nothing.
    if (!analysis.wordListRead)
        return analysis;
    if (options.checkTextFit)
        checkTextFit(analysis.content, analysis.report);
    const SourceMediaCheck media(analysis.content, sourceFolder, listSourceMedia(sourceFolder));
    media.report(analysis.report, options.decodeMedia, &analysis.pictures, &analysis.recordings);
    return analysis;
}

} // namespace lexivox::authoring

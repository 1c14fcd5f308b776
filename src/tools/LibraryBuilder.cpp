// Builds a word library folder from a source folder:
//
//   words.tsv    book<TAB>unit<TAB>english<TAB>chinese   (header line, UTF-8)
//                Grade 3<TAB>Unit 1<TAB>apple<TAB>苹果     (one word a line)
//   library.ini  [library]
//                caption=<edition caption>   (default: empty)
//                lastBook=<book number>      (default: 1)
//                lastUnit=<unit number>      (default: 1)
//   pictures/    apple.jpg ...  (JPEG)
//   recordings/  apple.wav ...  (RIFF/WAVE)
//
// Books are numbered 1, 2, ... in the order they first appear in words.tsv and
// get the word tables Book1, Book2, ...; units are numbered within their book
// in the same way. The program selects a book's units by that number
// (UnitTable.BookID) and a unit's words by the unit's position within its
// book (word table UnitID), so the tables are written in exactly that order.

#include "tools/LibraryBuilder.h"
#include "core/LibraryLayout.h"

#include "authoring/FieldEscapes.h"

#include "jet/Jet4Writer.h"
#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <vector>

namespace lexivox::tools {

namespace {

using jet::ColumnSpec;
using jet::TableSpec;
using jet::WriteType;

using layout::kDatabaseFileName;
using layout::kPictureFolder;
using layout::kSettingsFileName;
using layout::kVoiceFolder;

constexpr int kMaxTextLength = 255;
constexpr int kMaxNumber = std::numeric_limits<qint16>::max();
constexpr int kMaxPasswordLength = 20;

struct Word
{
    QString english;
    QString chinese;
    int line = 0;
};

struct Unit
{
    QString caption;
    std::vector<Word> words;
};

struct Book
{
    QString name;
    std::vector<Unit> units;
    int wordCount = 0;
};

struct Settings
{
    QString caption;
    int lastBook = 1;
    int lastBookLine = 0; // 0: not given
    int lastUnit = 1;
    int lastUnitLine = 0;
};

// One media file of the library, made from one source file.
struct Media
{
    QString source;      // path in the source folder
    QString libraryName; // English text + extension, spelled as the first word that uses it
};

Error badSource(const QString &message)
{
    return {ErrorKind::BadSource, message};
}

Error unwritable(const QString &message)
{
    return {ErrorKind::WriteFailed, message};
}

QString at(const QString &file, int line)
{
    return QStringLiteral("%1 line %2: ").arg(file).arg(line);
}

// A text for a message, with control characters made visible.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// Splits a UTF-8 file into lines without their line ends; an error names the
// first line that is not valid UTF-8.
Status readLines(const QString &path, const QString &name, QStringList *lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return badSource(
            QStringLiteral("%1: cannot read %2: %3").arg(name, QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(line);
        if (decoder.hasError())
            return badSource(at(name, int(i + 1)) + QStringLiteral("the text is not valid UTF-8"));
        lines->append(text);
    }
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast(); // the line end of the last line
    return std::nullopt;
}

// A text that the database can store in a Text column.
Status checkText(const QString &text, const QString &what, const QString &where)
{
    if (text.size() > kMaxTextLength)
        return badSource(where + QStringLiteral("the %1 is %2 characters long; at most %3 fit")
                                     .arg(what)
                                     .arg(text.size())
                                     .arg(kMaxTextLength));
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); }))
        return badSource(where + QStringLiteral("the %1 holds a character beyond U+FFFF, which the database "
                                                "cannot store")
                                     .arg(what));
    return std::nullopt;
}

Status readWordList(const QString &sourceFolder, std::vector<Book> *books)
{
    const QString path = QDir(sourceFolder).filePath(kWordListFileName);
    if (!QFileInfo(path).isFile())
        return badSource(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path)));
    QStringList lines;
    if (auto error = readLines(path, kWordListFileName, &lines))
        return error;

    const QStringList header = {QStringLiteral("book"), QStringLiteral("unit"), QStringLiteral("english"),
                                QStringLiteral("chinese")};
    QStringList given = lines.value(0).split(u'\t');
    for (QString &field : given)
        field = field.trimmed().toLower();
    if (given != header)
        return badSource(at(kWordListFileName, 1) +
                         QStringLiteral("the header line must be book<TAB>unit<TAB>english<TAB>chinese"));

    QHash<QString, int> bookIndex;
    std::vector<QHash<QString, int>> unitIndex;
    int unitTotal = 0;
    int wordTotal = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QString where = at(kWordListFileName, lineNumber);
        if (lines[i].isEmpty())
            continue;
        QStringList fields = lines[i].split(u'\t');
        for (QString &field : fields)
            field = authoring::unescapeField(field);
        if (fields.size() != 4)
            return badSource(where + QStringLiteral("expected 4 tab-separated columns (book, unit, english, "
                                                    "chinese), found %1")
                                         .arg(fields.size()));
        const QString &bookName = fields[0];
        const QString &unitCaption = fields[1];
        const QString &english = fields[2];
        const QString &chinese = fields[3];
        if (bookName.isEmpty())
            return badSource(where + QStringLiteral("the book name is empty"));
        if (unitCaption.isEmpty())
            return badSource(where + QStringLiteral("the unit caption is empty"));
        if (english.isEmpty())
            return badSource(where + QStringLiteral("the word has no English text"));
        if (!scrambler::isSafeMediaName(english))
            return badSource(where + QStringLiteral("the English text %1 cannot name a picture or recording "
                                                    "(it holds / or \\ or a control character, or is . or ..)")
                                         .arg(quoted(english)));
        for (const auto &[text, what] :
             {std::pair{bookName, QStringLiteral("book name")}, std::pair{unitCaption, QStringLiteral("unit caption")},
              std::pair{english, QStringLiteral("English text")}, std::pair{chinese, QStringLiteral("Chinese text")}}) {
            if (auto error = checkText(text, what, where))
                return error;
        }

        auto bookIt = bookIndex.find(bookName);
        if (bookIt == bookIndex.end()) {
            if (books->size() == std::size_t(kMaxNumber))
                return badSource(where + QStringLiteral("more than %1 books").arg(kMaxNumber));
            bookIt = bookIndex.insert(bookName, int(books->size()));
            books->push_back({bookName, {}, 0});
            unitIndex.emplace_back();
        }
        Book &book = (*books)[std::size_t(*bookIt)];
        QHash<QString, int> &units = unitIndex[std::size_t(*bookIt)];
        auto unitIt = units.find(unitCaption);
        if (unitIt == units.end()) {
            // Every unit has its own UnitID in UnitTable, a 16-bit number.
            if (unitTotal == kMaxNumber)
                return badSource(where + QStringLiteral("more than %1 units").arg(kMaxNumber));
            ++unitTotal;
            unitIt = units.insert(unitCaption, int(book.units.size()));
            book.units.push_back({unitCaption, {}});
        }
        if (book.wordCount == kMaxNumber)
            return badSource(where +
                             QStringLiteral("book %1 has more than %2 words").arg(quoted(bookName)).arg(kMaxNumber));
        ++book.wordCount;
        ++wordTotal;
        book.units[std::size_t(*unitIt)].words.push_back({english, chinese, lineNumber});
    }
    if (wordTotal == 0)
        return badSource(kWordListFileName + QStringLiteral(": no words after the header line"));
    return std::nullopt;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// library.ini is read by hand rather than through QSettings, which would split
// a caption at its commas.
Status readSettings(const QString &sourceFolder, Settings *settings)
{
    const QString path = QDir(sourceFolder).filePath(kLibraryIniFileName);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QStringList lines;
    if (auto error = readLines(path, kLibraryIniFileName, &lines))
        return error;
    bool inLibrary = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QString where = at(kLibraryIniFileName, lineNumber);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inLibrary =
                line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("library"), Qt::CaseInsensitive) == 0;
            if (!inLibrary)
                return badSource(where + QStringLiteral("unknown section %1; the only section is [library]").arg(line));
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return badSource(where + QStringLiteral("expected key=value"));
        if (!inLibrary)
            return badSource(where + QStringLiteral("a key before the [library] section"));
        const QString key = line.left(equals).trimmed();
        const QString raw = line.mid(equals + 1).trimmed();
        const QString value = raw == unquoted(raw) ? raw : authoring::unescapeField(unquoted(raw));
        if (key.compare(QLatin1String("caption"), Qt::CaseInsensitive) == 0) {
            if (auto error = checkText(value, QStringLiteral("caption"), where))
                return error;
            settings->caption = value;
            continue;
        }
        int *number = nullptr;
        int *numberLine = nullptr;
        if (key.compare(QLatin1String("lastBook"), Qt::CaseInsensitive) == 0) {
            number = &settings->lastBook;
            numberLine = &settings->lastBookLine;
        } else if (key.compare(QLatin1String("lastUnit"), Qt::CaseInsensitive) == 0) {
            number = &settings->lastUnit;
            numberLine = &settings->lastUnitLine;
        } else {
            return badSource(
                where + QStringLiteral("unknown key %1; the keys are caption, lastBook and lastUnit").arg(quoted(key)));
        }
        bool ok = false;
        *number = value.toInt(&ok);
        if (!ok || *number < 1)
            return badSource(where + QStringLiteral("%1 must be a whole number from 1 on").arg(key));
        *numberLine = lineNumber;
    }
    return std::nullopt;
}

Status checkStart(const Settings &settings, const std::vector<Book> &books)
{
    const auto where = [](int line) {
        return line ? at(kLibraryIniFileName, line) : kLibraryIniFileName + QStringLiteral(": ");
    };
    if (settings.lastBook > int(books.size()))
        return badSource(
            where(settings.lastBookLine) +
            QStringLiteral("lastBook=%1 names no book; words.tsv has %2").arg(settings.lastBook).arg(books.size()));
    const Book &book = books[std::size_t(settings.lastBook - 1)];
    if (settings.lastUnit > int(book.units.size()))
        return badSource(where(settings.lastUnitLine) +
                         QStringLiteral("lastUnit=%1 names no unit of book %2 (%3), which has %4")
                             .arg(settings.lastUnit)
                             .arg(settings.lastBook)
                             .arg(quoted(book.name))
                             .arg(book.units.size()));
    return std::nullopt;
}

// Finds, reads and checks the media of every word. `check` tells whether the
// bytes have the expected format.
Status collectMedia(const QString &sourceFolder, const QString &folderName, const QString &extension,
                    const std::vector<Book> &books, bool (*check)(const QByteArray &), const QString &formatName,
                    std::vector<Media> *media, QStringList *notes)
{
    const QDir folder(QDir(sourceFolder).filePath(folderName));
    if (!folder.exists())
        return std::nullopt;
    QHash<QString, QStringList> byFolded;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        byFolded[name.toCaseFolded()].append(name);

    QHash<QString, int> seen; // case-folded English text -> index in `media`, or -1
    QHash<QString, bool> used;
    for (const Book &book : books) {
        for (const Unit &unit : book.units) {
            for (const Word &word : unit.words) {
                const QString fileName = word.english + extension;
                const QString folded = fileName.toCaseFolded();
                if (seen.contains(folded))
                    continue;
                const QStringList candidates = byFolded.value(folded);
                if (candidates.isEmpty()) {
                    seen.insert(folded, -1);
                    continue;
                }
                const QString chosen = candidates.contains(fileName) ? fileName : candidates.first();
                used.insert(chosen, true);
                const QString path = folder.filePath(chosen);
                const QString shown = folderName + u'/' + chosen;
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    return badSource(QStringLiteral("%1: cannot read: %2").arg(shown, file.errorString()));
                if (!check(file.read(12)))
                    return badSource(QStringLiteral("%1 (for %2 at %3line %4) is not a %5")
                                         .arg(shown, quoted(word.english), kWordListFileName + u' ')
                                         .arg(word.line)
                                         .arg(formatName));
                seen.insert(folded, int(media->size()));
                media->push_back({path, fileName});
            }
        }
    }
    for (const QString &name : names) {
        if (!used.contains(name))
            notes->append(QStringLiteral("%1/%2 belongs to no word and was left out").arg(folderName, name));
    }
    return std::nullopt;
}

bool isJpeg(const QByteArray &head)
{
    return head.startsWith("\xFF\xD8\xFF");
}

bool isWave(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

jet::Jet4Writer databaseOf(const Settings &settings, const std::vector<Book> &books, const QString &password)
{
    jet::Jet4Writer writer;
    writer.setPassword(password);
    const auto text = [](const char *name) { return ColumnSpec{QString::fromLatin1(name), WriteType::Text, 255}; };
    const auto integer = [](const char *name) { return ColumnSpec{QString::fromLatin1(name), WriteType::Integer, 0}; };

    TableSpec feature{QStringLiteral("FeatureTable"),
                      {text("FeatureCaption"), integer("BookNum"), integer("LastBook"), integer("LastUnit")},
                      {}};
    feature.rows.push_back({settings.caption, int(books.size()), settings.lastBook, settings.lastUnit});

    TableSpec bookTable{QStringLiteral("BookTable"),
                        {integer("BookID"), text("BookName"), integer("TotalUnit"), text("BookFeature")},
                        {}};
    TableSpec unitTable{QStringLiteral("UnitTable"), {integer("UnitID"), integer("BookID"), text("UnitCaption")}, {}};
    std::vector<TableSpec> wordTables;
    int unitId = 0;
    for (std::size_t b = 0; b < books.size(); ++b) {
        const Book &book = books[b];
        const int bookNumber = int(b + 1);
        const QString tableName = QStringLiteral("Book%1").arg(bookNumber);
        bookTable.rows.push_back({bookNumber, book.name, int(book.units.size()), tableName});
        TableSpec words{tableName, {integer("WordID"), integer("UnitID"), text("English"), text("Chinese")}, {}};
        int wordId = 0;
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            const Unit &unit = book.units[u];
            unitTable.rows.push_back({++unitId, bookNumber, unit.caption});
            for (const Word &word : unit.words)
                words.rows.push_back({++wordId, int(u + 1), word.english, word.chinese});
        }
        wordTables.push_back(std::move(words));
    }
    writer.addTable(std::move(feature));
    writer.addTable(std::move(bookTable));
    writer.addTable(std::move(unitTable));
    for (TableSpec &table : wordTables)
        writer.addTable(std::move(table));
    return writer;
}

Status scramble(const QString &path)
{
    const scrambler::FlipResult result = scrambler::flipPath(path, scrambler::Form::Scrambled);
    if (result.status == scrambler::FlipStatus::Flipped)
        return std::nullopt;
    if (result.status == scrambler::FlipStatus::Failed)
        return unwritable(result.message);
    return unwritable(QStringLiteral("%1 could not be scrambled").arg(QDir::toNativeSeparators(path)));
}

Status writeMedia(const std::vector<Media> &media, const QString &folder, const QString &shownSource)
{
    if (!QDir().mkpath(folder))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder)));
    for (const Media &item : media) {
        // Read and write the bytes rather than copying the file: a copy would
        // carry over a read-only mode, which the scrambler respects.
        QFile in(item.source);
        if (!in.open(QIODevice::ReadOnly))
            return badSource(QStringLiteral("%1/%2: cannot read: %3")
                                 .arg(shownSource, QFileInfo(item.source).fileName(), in.errorString()));
        const QByteArray bytes = in.readAll();
        const QString target = QDir(folder).filePath(item.libraryName);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return unwritable(
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
        out.close();
        if (auto error = scramble(target))
            return error;
    }
    return std::nullopt;
}

// Moves the built entries into the library folder, setting aside what they
// replace (also spellings that differ only in case, which the program would
// otherwise find too). On a failure every move made is undone.
Status moveIntoPlace(const QString &built, const QString &library, const QString &setAside)
{
    const QStringList entries = {kDatabaseFileName, kPictureFolder, kVoiceFolder, kSettingsFileName};
    struct Move
    {
        QString from;
        QString to;
    };
    std::vector<Move> done;
    const auto undo = [&done] {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            QDir().rename(it->to, it->from);
    };
    const auto move = [&done](const QString &from, const QString &to) {
        if (!QDir().rename(from, to))
            return false;
        done.push_back({from, to});
        return true;
    };

    if (!QDir().mkpath(setAside))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(setAside)));
    QStringList folded;
    for (const QString &entry : entries)
        folded.append(entry.toCaseFolded());
    const QStringList existing =
        QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : existing) {
        if (!folded.contains(name.toCaseFolded()))
            continue;
        if (!move(QDir(library).filePath(name), QDir(setAside).filePath(name))) {
            undo();
            return unwritable(QStringLiteral("cannot move %1 out of the way")
                                  .arg(QDir::toNativeSeparators(QDir(library).filePath(name))));
        }
    }
    for (const QString &entry : entries) {
        if (!move(QDir(built).filePath(entry), QDir(library).filePath(entry))) {
            undo();
            return unwritable(QStringLiteral("cannot move %1 into %2").arg(entry, QDir::toNativeSeparators(library)));
        }
    }
    return std::nullopt;
}

} // namespace

LibraryBuilder::LibraryBuilder(QString sourceFolder) : m_source(std::move(sourceFolder)) {}

Status LibraryBuilder::build(const QString &libraryFolder)
{
    m_summary = {};
    if (m_password.size() > kMaxPasswordLength)
        return badSource(QStringLiteral("the password is longer than %1 characters").arg(kMaxPasswordLength));
    if (!QFileInfo(m_source).isDir())
        return badSource(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(m_source)));

    std::vector<Book> books;
    if (auto error = readWordList(m_source, &books))
        return error;
    Settings settings;
    if (auto error = readSettings(m_source, &settings))
        return error;
    if (auto error = checkStart(settings, books))
        return error;
    std::vector<Media> pictures;
    std::vector<Media> recordings;
    if (auto error =
            collectMedia(m_source, kPicturesSourceFolder, layout::kPictureExtension, books, &isJpeg,
                         QStringLiteral("JPEG picture (it does not begin with FF D8 FF)"), &pictures, &m_summary.notes))
        return error;
    if (auto error = collectMedia(m_source, kRecordingsSourceFolder, layout::kVoiceExtension, books, &isWave,
                                  QStringLiteral("RIFF/WAVE recording"), &recordings, &m_summary.notes))
        return error;

    const QString library = QDir::cleanPath(QDir(libraryFolder).absolutePath());
    const QFileInfo libraryInfo(library);
    if (libraryInfo.exists() && !libraryInfo.isDir())
        return unwritable(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(library)));
    const QString parent = libraryInfo.absolutePath();
    if (!QDir().mkpath(parent))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(parent)));
    // Beside the library folder, so that the final moves are renames on one file system.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".%1-building-XXXXXX").arg(libraryInfo.fileName())));
    if (!work.isValid())
        return unwritable(QStringLiteral("cannot create a temporary folder in %1: %2")
                              .arg(QDir::toNativeSeparators(parent), work.errorString()));
    const QString built = work.filePath(QStringLiteral("library"));
    if (!QDir().mkpath(built))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(built)));

    const QString database = QDir(built).filePath(kDatabaseFileName);
    if (auto error = databaseOf(settings, books, m_password).writeFile(database))
        return error->kind == jet::ErrorKind::InvalidValue ? badSource(error->message) : unwritable(error->message);
    if (auto error = scramble(database))
        return error;
    if (auto error = writeMedia(pictures, QDir(built).filePath(kPictureFolder), kPicturesSourceFolder))
        return error;
    if (auto error = writeMedia(recordings, QDir(built).filePath(kVoiceFolder), kRecordingsSourceFolder))
        return error;
    {
        QSettings ini(QDir(built).filePath(kSettingsFileName), QSettings::IniFormat);
        ini.setValue(QStringLiteral("library/password"), m_password);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return unwritable(QStringLiteral("cannot write %1").arg(kSettingsFileName));
    }

    const bool created = !libraryInfo.exists();
    if (created && !QDir().mkpath(library))
        return unwritable(QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(library)));
    if (auto error = moveIntoPlace(built, library, work.filePath(QStringLiteral("replaced")))) {
        if (created)
            QDir().rmdir(library);
        return error;
    }

    m_summary.books = int(books.size());
    for (const Book &book : books) {
        m_summary.units += int(book.units.size());
        m_summary.words += book.wordCount;
    }
    m_summary.pictures = int(pictures.size());
    m_summary.recordings = int(recordings.size());
    return std::nullopt;
}

} // namespace lexivox::tools

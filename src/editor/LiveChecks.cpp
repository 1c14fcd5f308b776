#include "editor/LiveChecks.h"

#include "authoring/CheckMedia.h"
#include "authoring/CheckSource.h"
#include "authoring/MediaMatch.h"
#include "authoring/OnCores.h"
#include "authoring/WordList.h"
#include "editor/LibraryEditor.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace lexivox::editor {

namespace {

using authoring::CheckReport;
using authoring::Finding;
using authoring::Level;
using Misfits = std::vector<authoring::TextFitter::Misfit>;

// A word's place while its unit keeps its findings: its row between two
// marks, put in place of the word's place in the library when they are shown.
constexpr QChar kMark = QChar(0x1d);

// The lines after the last word, for a reading's finding on one of them.
constexpr int kTrailing = -2;

QString rowMark(int row)
{
    return kMark + QString::number(row) + kMark;
}

template <typename Place> QString placed(const QString &text, const Place &place)
{
    if (!text.contains(kMark))
        return text;
    QString out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(kMark, at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(kMark, open + 1);
        if (close < 0) {
            out += QStringView(text).mid(at);
            return out;
        }
        out += QStringView(text).mid(at, open - at);
        out += place(QStringView(text).mid(open + 1, close - open - 1).toInt());
        at = close + 1;
    }
}

int markedRow(const QString &where)
{
    if (!where.startsWith(kMark))
        return -1;
    const qsizetype close = where.indexOf(kMark, 1);
    return close < 0 ? -1 : QStringView(where).mid(1, close - 1).toInt();
}

// The kinds the live checks make themselves; the reading's findings of other
// kinds are shown beside them.
bool isLiveKind(const QString &kind, bool source)
{
    static const QSet<QString> words = {QStringLiteral("no-english"), QStringLiteral("unsafe-text"),
                                        QStringLiteral("duplicate"), QStringLiteral("text-fit"),
                                        QStringLiteral("no-picture"), QStringLiteral("no-recording")};
    static const QSet<QString> lines = {QStringLiteral("too-long"), QStringLiteral("beyond-bmp"),
                                        QStringLiteral("chinese-in-english"), QStringLiteral("no-chinese"),
                                        QStringLiteral("swapped-columns")};
    return words.contains(kind) || (source && lines.contains(kind));
}

// The names the header line gives the columns.
QStringList headerNames(const SourceFormat &format)
{
    if (format.header.isEmpty()) {
        QStringList names = {QStringLiteral("book"), QStringLiteral("unit"), QStringLiteral("english"),
                             QStringLiteral("chinese")};
        if (format.columnCount == 6)
            names << QStringLiteral("bookNumber") << QStringLiteral("unitNumber");
        return names;
    }
    QStringList names = format.header.split(format.separator);
    for (QString &name : names) {
        name = name.trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    if (!names.isEmpty() && names.front().startsWith(QChar(0xfeff)))
        names.front().remove(0, 1);
    return names;
}

TextFit fitOfMisfits(const Misfits &misfits)
{
    if (misfits.empty())
        return TextFit::Fits;
    return std::any_of(misfits.begin(), misfits.end(), [](const auto &misfit) { return misfit.cut; })
               ? TextFit::Cut
               : TextFit::NearEdge;
}

// The line breaks inside a word's fields: a CSV writes them as they are, so
// the word's line takes that many more lines of the file.
int lineBreaksIn(const SourceFormat &format, const EditorBook &book, const EditorUnit &unit, const EditorWord &word)
{
    int breaks = int(book.name.count(u'\n') + unit.caption.count(u'\n') + word.english.count(u'\n') +
                     word.chinese.count(u'\n'));
    if (word.origin >= 0 && std::size_t(word.origin) < format.lines.size()) {
        const QStringList &fields = format.lines[std::size_t(word.origin)].fields;
        for (int f = 0; f < fields.size(); ++f) {
            if (std::find(std::begin(format.columns), std::begin(format.columns) + 4, f) ==
                std::begin(format.columns) + 4)
                breaks += int(fields[f].count(u'\n'));
        }
    }
    return breaks;
}

} // namespace

struct LiveChecks::UnitState
{
    bool dirty = true;
    std::size_t words = 0;
    std::vector<Finding> lineFindings; // the reading's checks of each line's texts (a source)
    authoring::ScriptJudgement scripts; // with rows for lines (a source)
    std::vector<Finding> wordFindings; // checkWords()
    std::vector<Finding> fitFindings;  // the words' texts in the learner's window
    std::vector<TextFit> fits;         // English and Chinese of each row
    std::vector<int> extraLines;       // line breaks inside each row's written line (a CSV); empty: none
    // The texts first in the unit that have no picture or no recording
    // (all words of a text share its media).
    struct NoMedia
    {
        int row = 0;
        QString folded;
        bool picture = false;
        bool recording = false;
    };
    std::vector<NoMedia> noMedia;

    // The same findings with the words' places put in, kept while the
    // places stay (the unit's numbers, names and lines).
    struct Placed
    {
        bool valid = false;
        int book = 0;
        int unit = 0;
        QString bookName;
        QString caption;
        std::vector<int> lines;
        std::vector<Finding> findings[3]; // line, word and fit findings
        std::vector<int> rows[3];         // the row each leads to, or -1
    } placed;
};

struct LiveChecks::BookState
{
    std::vector<UnitState> units;
};

LiveChecks::LiveChecks(LibraryEditor &editor, QObject *parent)
    : QObject(parent), m_editor(editor), m_fitter(std::make_unique<authoring::TextFitter>())
{
    m_notify.setSingleShot(true);
    m_notify.setInterval(0);
    connect(&m_notify, &QTimer::timeout, this, &LiveChecks::changed);
    connectEditor();
    listMedia();
    recheckAll();
}

LiveChecks::~LiveChecks()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void LiveChecks::connectEditor()
{
    BookTreeModel &tree = m_editor.tree();
    const auto place = [](const QModelIndex &parent) { return parent.isValid() ? parent.row() : -1; };
    connect(&tree, &QAbstractItemModel::rowsInserted, this,
            [this, place](const QModelIndex &parent, int first, int last) {
                const int book = place(parent);
                if (book < 0) {
                    m_books.insert(m_books.begin() + std::min<std::ptrdiff_t>(first, std::ptrdiff_t(m_books.size())),
                                   std::size_t(last - first + 1), BookState{});
                } else if (std::size_t(book) < m_books.size()) {
                    auto &units = m_books[std::size_t(book)].units;
                    units.insert(units.begin() + std::min<std::ptrdiff_t>(first, std::ptrdiff_t(units.size())),
                                 std::size_t(last - first + 1), UnitState{});
                }
                m_structureDirty = true;
                scheduleChanged();
            });
    connect(&tree, &QAbstractItemModel::rowsRemoved, this,
            [this, place](const QModelIndex &parent, int first, int last) {
                const int book = place(parent);
                if (book < 0) {
                    if (std::size_t(last) < m_books.size())
                        m_books.erase(m_books.begin() + first, m_books.begin() + last + 1);
                } else if (std::size_t(book) < m_books.size()) {
                    auto &units = m_books[std::size_t(book)].units;
                    if (std::size_t(last) < units.size())
                        units.erase(units.begin() + first, units.begin() + last + 1);
                }
                m_structureDirty = true;
                scheduleChanged();
            });
    connect(&tree, &QAbstractItemModel::rowsMoved, this,
            [this, place](const QModelIndex &parent, int first, int last, const QModelIndex &destination, int row) {
                const int from = place(parent);
                const int to = place(destination);
                const auto move = [&](auto &source, auto &target) {
                    if (std::size_t(last) >= source.size())
                        return false;
                    std::vector<typename std::decay_t<decltype(source)>::value_type> taken(
                        std::make_move_iterator(source.begin() + first),
                        std::make_move_iterator(source.begin() + last + 1));
                    source.erase(source.begin() + first, source.begin() + last + 1);
                    int at = row;
                    if (&source == &target && row > last)
                        at -= last - first + 1;
                    at = std::clamp(at, 0, int(target.size()));
                    target.insert(target.begin() + at, std::make_move_iterator(taken.begin()),
                                  std::make_move_iterator(taken.end()));
                    return true;
                };
                if (from < 0 && to < 0) {
                    move(m_books, m_books);
                } else if (from >= 0 && to >= 0 && std::size_t(from) < m_books.size() &&
                           std::size_t(to) < m_books.size()) {
                    move(m_books[std::size_t(from)].units, m_books[std::size_t(to)].units);
                    // A unit in another book has other lines' texts.
                    if (from != to)
                        markBook(to);
                }
                m_structureDirty = true;
                scheduleChanged();
            });
    connect(&tree, &QAbstractItemModel::modelReset, this, [this] {
        m_books.clear();
        m_structureDirty = true;
        scheduleChanged();
    });
    connect(&m_editor, &LibraryEditor::wordsTouched, this,
            [this](int book, int unit, int, int) { markUnit(book, unit); });
    connect(&m_editor, &LibraryEditor::mediaChanged, this,
            [this](MediaKind, const QString &key) { markMediaOf(key); });
    connect(&m_editor, &LibraryEditor::unitTouched, this, [this](int book, int unit) {
        if (unit < 0)
            markBook(book);
        else
            markUnit(book, unit);
    });
}

void LiveChecks::markUnit(int book, int unit)
{
    if (book >= 0 && std::size_t(book) < m_books.size() && unit >= 0 &&
        std::size_t(unit) < m_books[std::size_t(book)].units.size())
        m_books[std::size_t(book)].units[std::size_t(unit)].dirty = true;
    else
        m_structureDirty = true;
    m_dirty = true;
    scheduleChanged();
}

void LiveChecks::markBook(int book)
{
    if (book >= 0 && std::size_t(book) < m_books.size()) {
        for (UnitState &unit : m_books[std::size_t(book)].units)
            unit.dirty = true;
    }
    m_structureDirty = true;
    m_dirty = true;
    scheduleChanged();
}

void LiveChecks::listMedia()
{
    const EditorDocument &document = m_editor.document();
    const auto kind = document.kind == DocumentKind::Library ? authoring::FolderKind::Library
                                                              : authoring::FolderKind::Source;
    m_saved[0] = std::make_unique<authoring::media::MediaLookup>(document.folder, kind,
                                                                  authoring::media::pictureType());
    m_saved[1] = std::make_unique<authoring::media::MediaLookup>(document.folder, kind,
                                                                  authoring::media::recordingType());
}

void LiveChecks::markMediaOf(const QString &key)
{
    // The units with a word of that text (every unit for none) are checked again.
    const auto &books = m_editor.document().books;
    for (std::size_t b = 0; b < books.size() && b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < books[b].units.size() && u < m_books[b].units.size(); ++u) {
            const auto &words = books[b].units[u].words;
            if (key.isEmpty() || std::any_of(words.begin(), words.end(), [&](const EditorWord &word) {
                    return mediaKey(word.english) == key;
                }))
                m_books[b].units[u].dirty = true;
        }
    }
    m_dirty = true;
    scheduleChanged();
}

bool LiveChecks::hasMedia(MediaKind kind, const QString &folded, const QString &english) const
{
    // What was set since the save, else what the folder holds.
    const auto &edits = m_editor.document().media.of(kind);
    const auto edit = edits.find(folded);
    if (edit != edits.end())
        return !edit->second.file.isEmpty();
    return m_saved[kind == MediaKind::Picture ? 0 : 1]->has(folded, english);
}

void LiveChecks::scheduleChanged()
{
    m_dirty = true;
    m_notify.start();
}

bool LiveChecks::linePlaces() const
{
    return m_editor.document().kind == DocumentKind::Source;
}

void LiveChecks::syncStructure()
{
    // The states follow the books and units as the tree told of them; a
    // count that does not match is checked again all the same.
    const auto &books = m_editor.document().books;
    m_books.resize(books.size());
    for (std::size_t b = 0; b < books.size(); ++b) {
        auto &units = m_books[b].units;
        units.resize(books[b].units.size());
        for (std::size_t u = 0; u < units.size(); ++u) {
            if (units[u].words != books[b].units[u].words.size())
                units[u].dirty = true;
        }
    }
    m_structureDirty = false;
}

Misfits LiveChecks::fitted(QHash<QString, Misfits> &cache, const QString &text, int which)
{
    const auto found = cache.constFind(text);
    if (found != cache.constEnd())
        return *found;
    Misfits misfits;
    switch (which) {
    case 0:
        misfits = m_fitter->english(text);
        break;
    case 1:
        misfits = m_fitter->chinese(text);
        break;
    case 2:
        misfits = m_fitter->unitCaption(text);
        break;
    default:
        misfits = m_fitter->bookName(text);
        break;
    }
    cache.insert(text, misfits);
    return misfits;
}

void LiveChecks::startFirstCheck()
{
    // The texts of the whole library are measured on other threads, on every
    // core, as the check measures them, while the window comes up; the units
    // take the measures from the cache once they are in.
    m_ready = false;
    std::array<std::vector<QString>, 2> texts;
    for (const EditorBook &book : m_editor.document().books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                texts[0].push_back(word.english);
                texts[1].push_back(word.chinese);
            }
        }
    }
    m_worker = std::jthread([this, texts = std::move(texts)](std::stop_token stop) mutable {
        for (int which = 0; which < 2; ++which) {
            std::vector<QString> &list = texts[which];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            constexpr std::size_t kPerRun = 256;
            std::vector<std::vector<Misfits>> found((list.size() + kPerRun - 1) / kPerRun);
            authoring::onEveryCore(found.size(), [&](std::size_t run) {
                if (stop.stop_requested())
                    return;
                const authoring::TextFitter fitter;
                const std::size_t first = run * kPerRun;
                const std::size_t last = std::min(list.size(), first + kPerRun);
                for (std::size_t i = first; i < last; ++i)
                    found[run].push_back(which == 0 ? fitter.english(list[i]) : fitter.chinese(list[i]));
            });
            if (stop.stop_requested())
                return;
            auto &measured = m_measured[which];
            measured.clear();
            measured.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                measured.push_back({std::move(list[i]), std::move(found[i / kPerRun][i % kPerRun])});
        }
        QMetaObject::invokeMethod(this, [this] { finishFirstCheck(); }, Qt::QueuedConnection);
    });
}

void LiveChecks::finishFirstCheck()
{
    if (m_ready)
        return;
    if (m_worker.joinable())
        m_worker.join();
    for (int which = 0; which < 2; ++which) {
        for (auto &[text, misfits] : m_measured[which]) {
            if (!m_fitCache[which].contains(text))
                m_fitCache[which].insert(text, std::move(misfits));
        }
        m_measured[which].clear();
    }
    m_ready = true;
    m_structureDirty = true;
    scheduleChanged();
}

void LiveChecks::checkUnit(int b, int u, UnitState &state)
{
    const EditorDocument &document = m_editor.document();
    const EditorBook &book = document.books[std::size_t(b)];
    const EditorUnit &unit = book.units[std::size_t(u)];
    const bool source = linePlaces();
    const SourceFormat &format = document.format;
    state = UnitState{};
    state.dirty = false;
    state.words = unit.words.size();
    state.fits.assign(unit.words.size() * 2, TextFit::Fits);
    m_wordsChecked += int(unit.words.size());

    const authoring::WordTextCheck textCheck;
    CheckReport lineReport;
    CheckReport fitReport;
    authoring::ContentUnit content{unit.caption, {}};
    content.words.reserve(unit.words.size());
    std::set<QString> seenTexts;
    for (std::size_t row = 0; row < unit.words.size(); ++row) {
        const EditorWord &word = unit.words[row];
        const QString where = rowMark(int(row));
        bool kept = true;
        if (source) {
            kept = textCheck.check(book.name, unit.caption, word.english, word.chinese, where, lineReport);
            state.scripts.take(int(row), word.english, word.chinese);
            if (format.separator != u'\t') {
                const int breaks = lineBreaksIn(format, book, unit, word);
                if (breaks > 0) {
                    state.extraLines.resize(unit.words.size(), 0);
                    state.extraLines[row] = breaks;
                }
            }
        }
        if (!kept)
            continue;
        content.words.push_back({word.english, word.chinese, where});
        if (authoring::namesMedia(word.english)) {
            QString folded = mediaKey(word.english);
            if (seenTexts.insert(folded).second) {
                const bool picture = hasMedia(MediaKind::Picture, folded, word.english);
                const bool recording = hasMedia(MediaKind::Recording, folded, word.english);
                if (!picture || !recording)
                    state.noMedia.push_back({int(row), std::move(folded), !picture, !recording});
            }
        }
        const Misfits english = fitted(m_fitCache[0], word.english, 0);
        const Misfits chinese = fitted(m_fitCache[1], word.chinese, 1);
        state.fits[row * 2] = fitOfMisfits(english);
        state.fits[row * 2 + 1] = fitOfMisfits(chinese);
        for (const Misfits *misfits : {&english, &chinese}) {
            for (const auto &misfit : *misfits)
                authoring::TextFitter::add(where, misfit.message, fitReport);
        }
    }
    state.lineFindings = lineReport.findings();
    state.fitFindings = fitReport.findings();

    authoring::LibraryContent one;
    one.books.push_back({book.name, {std::move(content)}});
    CheckReport words;
    authoring::checkWords(one, words);
    state.wordFindings = words.findings();
}

void LiveChecks::update()
{
    if (!m_ready)
        finishFirstCheck();
    syncStructure();
    const auto &books = m_editor.document().books;
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            UnitState &state = m_books[b].units[u];
            if (state.dirty || state.words != books[b].units[u].words.size()) {
                checkUnit(int(b), int(u), state);
                m_dirty = true;
            }
        }
    }
    if (m_dirty) {
        render();
        m_dirty = false;
    }
}

// Where the findings stand in the document as it is now: the line of each
// word in the word list a save would write, and the numbers a save gives
// the books and units.
struct LiveChecks::Places
{
    bool source = false;                         // places are lines of the word list
    std::vector<std::vector<std::vector<int>>> lines; // by book, unit and row
    std::vector<int> beforeStart; // where each line's lines without a word now start
    int trailingStart = 0;
    std::vector<int> bookNumbers;              // 0: left out by a save
    std::vector<std::vector<int>> unitNumbers; // 0: left out by a save
};

LiveChecks::Places LiveChecks::placesNow() const
{
    const EditorDocument &document = m_editor.document();
    const SourceFormat &format = document.format;
    Places places;
    places.source = linePlaces();
    places.beforeStart.assign(format.lines.size(), 0);
    if (places.source)
        placeLines(places);

    // A save leaves out units without words, and books without them: the
    // others are numbered as the library will number them.
    places.bookNumbers.assign(document.books.size(), 0);
    places.unitNumbers.resize(document.books.size());
    int books = 0;
    for (std::size_t b = 0; b < document.books.size(); ++b) {
        int units = 0;
        for (const EditorUnit &unit : document.books[b].units)
            places.unitNumbers[b].push_back(unit.words.empty() ? 0 : ++units);
        places.bookNumbers[b] = units > 0 ? ++books : 0;
    }
    return places;
}

void LiveChecks::placeLines(Places &places) const
{
    // Each word's line in the word list a save writes: the header, then every
    // word in order, each after the lines without a word that stood before
    // it (those before a word that is gone go with the next one still there,
    // those after the last word at the end).
    const EditorDocument &document = m_editor.document();
    const SourceFormat &format = document.format;
    std::vector<char> present(format.lines.size(), 0);
    for (const EditorBook &book : document.books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                if (word.origin >= 0 && std::size_t(word.origin) < present.size())
                    present[std::size_t(word.origin)] = 1;
            }
        }
    }
    std::vector<std::vector<int>> carried(format.lines.size());
    std::vector<int> pending;
    for (std::size_t i = 0; i < format.lines.size(); ++i) {
        pending.push_back(int(i));
        if (present[i])
            carried[i] = std::exchange(pending, {});
    }
    const auto placeCarried = [&](const std::vector<int> &group, int &taken) {
        for (const int j : group) {
            places.beforeStart[std::size_t(j)] = taken + 1;
            taken += int(format.lines[std::size_t(j)].before.count(u'\n'));
        }
    };
    int taken = format.header.isEmpty() ? 1 : 1 + int(format.header.count(u'\n'));
    places.lines.resize(document.books.size());
    for (std::size_t b = 0; b < document.books.size(); ++b) {
        const auto &units = document.books[b].units;
        places.lines[b].resize(units.size());
        for (std::size_t u = 0; u < units.size(); ++u) {
            const UnitState &state = m_books[b].units[u];
            std::vector<int> &rows = places.lines[b][u];
            rows.resize(units[u].words.size());
            for (std::size_t row = 0; row < rows.size(); ++row) {
                const int origin = units[u].words[row].origin;
                if (origin >= 0 && std::size_t(origin) < carried.size())
                    placeCarried(std::exchange(carried[std::size_t(origin)], {}), taken);
                rows[row] = taken + 1;
                taken += 1 + (state.extraLines.empty() ? 0 : state.extraLines[row]);
            }
        }
    }
    placeCarried(pending, taken);
    places.trailingStart = taken + 1;
}

void LiveChecks::render()
{
    m_report = CheckReport();
    m_targets.clear();
    const Places places = placesNow();
    m_report.append(m_untilSaved);
    addReadingFindings(places);
    if (places.source && !addScriptFindings(places))
        return;
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            addUnitFindings(places, b, u, 1);
        }
    }
    addFitFindings(places);
    addNoMediaNotes(places);
}

void LiveChecks::addReadingFindings(const Places &places)
{
    // The reading's findings on lines without a word, where those lines now stand.
    const SourceFormat &format = m_editor.document().format;
    for (std::size_t i = 0; i < m_reading.findings().size(); ++i) {
        const Finding &finding = m_reading.findings()[i];
        const auto [line, offset] = i < m_readingLines.size() ? m_readingLines[i] : std::pair{-1, 0};
        if (!places.source || line == -1 || (line >= 0 && std::size_t(line) >= places.beforeStart.size())) {
            m_report.add(finding.level, finding.kind, finding.where, finding.message, finding.hint);
            continue;
        }
        const int now = (line == kTrailing ? places.trailingStart : places.beforeStart[std::size_t(line)]) + offset;
        m_report.add(finding.level, finding.kind, authoring::lineOf(format.fileName, now), finding.message,
                     finding.hint);
    }
}

QString LiveChecks::placeOf(const Places &places, std::size_t b, std::size_t u, int row) const
{
    const EditorDocument &document = m_editor.document();
    if (places.source)
        return authoring::lineOf(document.format.fileName, places.lines[b][u][std::size_t(row)]);
    const EditorBook &book = document.books[b];
    const EditorUnit &unit = book.units[u];
    return authoring::wordPlace(places.bookNumbers[b], authoring::ContentBook{book.name, {}},
                                places.unitNumbers[b][u], authoring::ContentUnit{unit.caption, {}}, row + 1,
                                authoring::ContentWord{unit.words[std::size_t(row)].english, {}, {}});
}

void LiveChecks::addUnitFindings(const Places &places, std::size_t b, std::size_t u, int which)
{
    // A unit's findings of one kind (0: its lines', 1: its words', 2: the
    // fit of its words) with their places, made again only where those moved.
    UnitState &state = m_books[b].units[u];
    UnitState::Placed &kept = state.placed;
    const EditorBook &book = m_editor.document().books[b];
    const EditorUnit &unit = book.units[u];
    const bool same = kept.valid && kept.book == places.bookNumbers[b] && kept.unit == places.unitNumbers[b][u] &&
                      kept.bookName == book.name && kept.caption == unit.caption &&
                      (!places.source || kept.lines == places.lines[b][u]);
    if (!same) {
        kept.valid = true;
        kept.book = places.bookNumbers[b];
        kept.unit = places.unitNumbers[b][u];
        kept.bookName = book.name;
        kept.caption = unit.caption;
        kept.lines = places.source ? places.lines[b][u] : std::vector<int>();
        const auto place = [&](int row) { return placeOf(places, b, u, row); };
        const std::vector<Finding> *from[] = {&state.lineFindings, &state.wordFindings, &state.fitFindings};
        for (int k = 0; k < 3; ++k) {
            kept.findings[k].clear();
            kept.rows[k].clear();
            for (const Finding &finding : *from[k]) {
                kept.findings[k].push_back({finding.level, finding.kind, placed(finding.where, place),
                                            placed(finding.message, place), finding.hint});
                kept.rows[k].push_back(markedRow(finding.where));
            }
        }
    }
    for (std::size_t i = 0; i < kept.findings[which].size(); ++i) {
        const Finding &finding = kept.findings[which][i];
        m_report.add(finding.level, finding.kind, finding.where, finding.message, finding.hint);
        if (kept.rows[which][i] >= 0)
            m_targets.insert(finding.where, {int(b), int(u), kept.rows[which][i]});
    }
}

bool LiveChecks::addScriptFindings(const Places &places)
{
    // The units' line findings, then whether the word list's columns hold
    // the scripts they are meant to; false when the columns are swapped, so
    // the words are not the words meant and their own findings are left out.
    const SourceFormat &format = m_editor.document().format;
    authoring::ScriptJudgement scripts;
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            const UnitState &state = m_books[b].units[u];
            addUnitFindings(places, b, u, 0);
            scripts.englishJudged += state.scripts.englishJudged;
            scripts.chineseJudged += state.scripts.chineseJudged;
            for (const auto &[from, to] : {std::pair{&state.scripts.englishInHan, &scripts.englishInHan},
                                           std::pair{&state.scripts.chineseWithoutHan, &scripts.chineseWithoutHan}}) {
                for (const auto &[row, text] : *from) {
                    const int line = places.lines[b][u][std::size_t(row)];
                    to->push_back({line, text});
                    m_targets.insert(authoring::lineOf(format.fileName, line), {int(b), int(u), row});
                }
            }
        }
    }
    const QStringList names = headerNames(format);
    const int english = format.columns[int(authoring::WordColumn::English)];
    const int chinese = format.columns[int(authoring::WordColumn::Chinese)];
    return scripts.report(format.fileName, names.value(english), names.value(chinese), m_report);
}

void LiveChecks::addFitFindings(const Places &places)
{
    // The text fit, book by book: the book's name, then each unit's caption and words.
    const EditorDocument &document = m_editor.document();
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        const EditorBook &book = document.books[b];
        if (places.bookNumbers[b] == 0)
            continue;
        for (const auto &misfit : fitted(m_fitCache[3], book.name, 3)) {
            const QString where = authoring::TextFitter::bookPlace(places.bookNumbers[b]);
            authoring::TextFitter::add(where, misfit.message, m_report);
            m_targets.insert(where, {int(b), -1, -1});
        }
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            if (places.unitNumbers[b][u] == 0)
                continue;
            for (const auto &misfit : fitted(m_fitCache[2], book.units[u].caption, 2)) {
                const QString where =
                    authoring::TextFitter::unitPlace(places.bookNumbers[b], places.unitNumbers[b][u]);
                authoring::TextFitter::add(where, misfit.message, m_report);
                m_targets.insert(where, {int(b), int(u), -1});
            }
            addUnitFindings(places, b, u, 2);
        }
    }
}

void LiveChecks::addNoMediaNotes(const Places &places)
{
    // Each text without a picture, then each without a recording, noted on
    // its first word. A library of many words without media has as many
    // notes: past those shown, they are only counted, as the check does.
    struct Noted
    {
        std::size_t book;
        std::size_t unit;
        int row;
    };
    std::vector<Noted> without[2]; // pictures, recordings
    QSet<QString> seen;
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            for (const UnitState::NoMedia &text : m_books[b].units[u].noMedia) {
                const qsizetype before = seen.size();
                seen.insert(text.folded);
                if (seen.size() == before)
                    continue;
                if (text.picture)
                    without[0].push_back({b, u, text.row});
                if (text.recording)
                    without[1].push_back({b, u, text.row});
            }
        }
    }
    const EditorDocument &document = m_editor.document();
    CheckReport noMedia;
    noMedia.keepAtMost(kShownPerKind);
    for (const int which : {0, 1}) {
        const bool picture = which == 0;
        const QString kind = authoring::noMediaKind(picture);
        const QString &shownFolder = m_saved[which]->shownFolder();
        for (std::size_t i = 0; i < without[which].size(); ++i) {
            if (i >= std::size_t(kShownPerKind)) {
                noMedia.add(Level::Note, kind, QString(), QString());
                continue;
            }
            const auto [b, u, row] = without[which][i];
            const QString where = placeOf(places, b, u, row);
            const QString &english = document.books[b].units[u].words[std::size_t(row)].english;
            noMedia.add(Level::Note, kind, where, authoring::noMediaMessage(picture, shownFolder, english));
            m_targets.insert(where, {int(b), int(u), row});
        }
    }
    m_report.append(noMedia);
}

const CheckReport &LiveChecks::report()
{
    update();
    return m_report;
}

std::vector<LiveChecks::Line> LiveChecks::lines(int perKind)
{
    update();
    // The lines as CheckReport::lines() writes them: the first `perKind` of
    // each level and kind in the order shown, each with its place, then a
    // line counting the rest of each.
    const QStringList texts = m_report.lines(perKind);
    std::vector<Line> out;
    out.reserve(std::size_t(texts.size()));
    QHash<QString, int> shown;
    for (const Finding &finding : m_report.ordered()) {
        const QString key = QString::number(int(finding.level)) + u'\x1f' + finding.kind;
        if (!finding.kind.isEmpty() && shown.value(key) >= perKind)
            continue;
        ++shown[key];
        if (out.size() < std::size_t(texts.size()))
            out.push_back({texts[qsizetype(out.size())], m_targets.value(finding.where), finding.level});
    }
    while (out.size() < std::size_t(texts.size())) {
        const QString &text = texts[qsizetype(out.size())];
        Level level = Level::Note;
        for (const Level each : {Level::Error, Level::Warning}) {
            if (text.startsWith(authoring::levelName(each) + u':'))
                level = each;
        }
        out.push_back({text, {}, level});
    }
    return out;
}

TextFit LiveChecks::fitOf(int book, int unit, int row, int column)
{
    update();
    if (book < 0 || std::size_t(book) >= m_books.size() || unit < 0 ||
        std::size_t(unit) >= m_books[std::size_t(book)].units.size() || column < 0 || column > 1)
        return TextFit::Fits;
    const UnitState &state = m_books[std::size_t(book)].units[std::size_t(unit)];
    const std::size_t at = std::size_t(row) * 2 + std::size_t(column);
    return row >= 0 && at < state.fits.size() ? state.fits[at] : TextFit::Fits;
}

QStringList LiveChecks::fitMessages(int book, int unit, int row, int column)
{
    QStringList messages;
    if (fitOf(book, unit, row, column) == TextFit::Fits)
        return messages;
    const EditorWord &word = m_editor.document().books[std::size_t(book)].units[std::size_t(unit)].words[std::size_t(row)];
    for (const auto &misfit : fitted(m_fitCache[column], column == 0 ? word.english : word.chinese, column))
        messages.append(misfit.message);
    return messages;
}

void LiveChecks::setReadingFindings(const CheckReport &report)
{
    m_reading = CheckReport();
    m_readingLines.clear();
    const EditorDocument &document = m_editor.document();
    const SourceFormat &format = document.format;
    const bool source = linePlaces();
    // Where the lines without a word stand in the word list as read: after
    // the header, each word line's before it.
    // (A line the reader could not take stands among them, not as a line of its own.)
    std::vector<char> words(format.lines.size(), 0);
    for (const EditorBook &book : document.books) {
        for (const EditorUnit &unit : book.units) {
            for (const EditorWord &word : unit.words) {
                if (word.origin >= 0 && std::size_t(word.origin) < words.size())
                    words[std::size_t(word.origin)] = 1;
            }
        }
    }
    std::vector<int> beforeStart(format.lines.size(), 0);
    int taken = format.header.isEmpty() ? 1 : 1 + int(format.header.count(u'\n'));
    for (std::size_t i = 0; i < format.lines.size(); ++i) {
        beforeStart[i] = taken + 1;
        taken += int(format.lines[i].before.count(u'\n'));
        if (words[i])
            taken += 1 + int(format.lines[i].text.count(u'\n'));
    }
    const int trailingStart = taken + 1;
    const QString marker = QStringLiteral("4294967295");
    const QString pattern = authoring::lineOf(format.fileName, -1).replace(QLatin1String("-1"), marker);
    QRegularExpression place(u'^' + QRegularExpression::escape(pattern).replace(marker, QLatin1String("(\\d+)")) +
                             u'$');
    for (const Finding &finding : report.findings()) {
        if (isLiveKind(finding.kind, source))
            continue;
        m_reading.add(finding.level, finding.kind, finding.where, finding.message, finding.hint);
        std::pair<int, int> at{-1, 0};
        const QRegularExpressionMatch match = source ? place.match(finding.where) : QRegularExpressionMatch();
        if (match.hasMatch()) {
            const int line = match.captured(1).toInt();
            if (line >= trailingStart) {
                at = {kTrailing, line - trailingStart};
            } else {
                for (std::size_t i = 0; i < format.lines.size(); ++i) {
                    const int count = int(format.lines[i].before.count(u'\n'));
                    if (line >= beforeStart[i] && line < beforeStart[i] + count) {
                        at = {int(i), line - beforeStart[i]};
                        break;
                    }
                }
            }
        }
        m_readingLines.push_back(at);
    }
    scheduleChanged();
}

void LiveChecks::addFindingsUntilSaved(const CheckReport &report)
{
    m_untilSaved.append(report);
    scheduleChanged();
}

void LiveChecks::documentSaved()
{
    m_untilSaved = CheckReport();
    // What the folder holds now decides which words have media.
    listMedia();
    markMediaOf(QString());
    const EditorDocument &document = m_editor.document();
    // A source keeps the lines its reader could not take: they are found
    // again where the save put them. A library was built anew.
    if (document.kind == DocumentKind::Source && !document.folder.isEmpty())
        setReadingFindings(authoring::readSourceWords(document.folder).report);
    else
        setReadingFindings(CheckReport());
}

void LiveChecks::recheckAll()
{
    m_books.clear();
    m_structureDirty = true;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    startFirstCheck();
    scheduleChanged();
}

std::vector<LiveChecks::Line> LiveChecks::linesSoFar(int perKind)
{
    if (m_ready)
        return lines(perKind);
    // The reading's findings as they were read, until the words' are in.
    CheckReport reading;
    reading.append(m_untilSaved);
    reading.append(m_reading);
    std::vector<Line> out;
    for (const QString &text : reading.lines(perKind)) {
        Level level = Level::Note;
        for (const Level each : {Level::Error, Level::Warning}) {
            if (text.startsWith(authoring::levelName(each) + u':'))
                level = each;
        }
        out.push_back({text, {}, level});
    }
    return out;
}

int LiveChecks::takeWordsChecked()
{
    update();
    return std::exchange(m_wordsChecked, 0);
}

} // namespace lexivox::editor

#include "editor/LiveChecks.h"

#include "authoring/CheckSource.h"
#include "authoring/MediaMatch.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace lexivox::editor {

using authoring::CheckReport;
using authoring::Finding;
using authoring::Level;

namespace {

// The level a report's line begins with ("error:", "warning:"), else a note.
Level levelOfLine(const QString &line)
{
    for (const Level each : {Level::Error, Level::Warning}) {
        if (line.startsWith(authoring::levelName(each) + u':'))
            return each;
    }
    return Level::Note;
}

} // namespace

LiveChecks::LiveChecks(LibraryEditor &editor, QObject *parent)
    : QObject(parent), m_editor(editor), m_fitter(std::make_unique<authoring::TextFitter>())
{
    m_notify.setSingleShot(true);
    m_notify.setInterval(0);
    connect(&m_notify, &QTimer::timeout, this, &LiveChecks::changed);
    connectEditor();
    readSavedIni();
    startMediaJudging();
    recheckAll();
}

LiveChecks::~LiveChecks()
{
    stopMediaJudging();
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
                moveStates(place(parent), first, last, place(destination), row);
            });
    connect(&tree, &QAbstractItemModel::modelReset, this, [this] {
        m_books.clear();
        m_structureDirty = true;
        scheduleChanged();
    });
    connect(&m_editor, &LibraryEditor::wordsTouched, this,
            [this](int book, int unit, int, int) { markUnit(book, unit); });
    connect(&m_editor, &LibraryEditor::mediaChanged, this, [this](MediaKind, const QString &key) { markMediaOf(key); });
    connect(&m_editor, &LibraryEditor::settingsChanged, this, [this] { scheduleChanged(); });
    // A library's save builds it anew: what it says of the files no word takes
    // holds while the library is as saved.
    connect(&m_editor.undoStack(), &QUndoStack::cleanChanged, this, [this] { scheduleChanged(); });
    connect(&m_editor, &LibraryEditor::unitTouched, this, [this](int book, int unit) {
        if (unit < 0)
            markBook(book);
        else
            markUnit(book, unit);
    });
}

void LiveChecks::moveStates(int from, int first, int last, int to, int row)
{
    // Books (from and to -1) or units moved in the tree: their states go with them.
    const auto move = [&](auto &source, auto &target) {
        if (std::size_t(last) >= source.size())
            return false;
        std::vector<typename std::decay_t<decltype(source)>::value_type> taken(
            std::make_move_iterator(source.begin() + first), std::make_move_iterator(source.begin() + last + 1));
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
    } else if (from >= 0 && to >= 0 && std::size_t(from) < m_books.size() && std::size_t(to) < m_books.size()) {
        move(m_books[std::size_t(from)].units, m_books[std::size_t(to)].units);
        // A unit in another book has other lines' texts.
        if (from != to)
            markBook(to);
    }
    m_structureDirty = true;
    scheduleChanged();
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

void LiveChecks::update()
{
    if (!m_ready)
        finishFirstCheck();
    takeMediaFiles(true);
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

const CheckReport &LiveChecks::report()
{
    takeVerdicts(true);
    update();
    return m_report;
}

std::vector<LiveChecks::Line> LiveChecks::lines(int perKind)
{
    takeVerdicts(true);
    return linesOf(perKind);
}

std::vector<LiveChecks::Line> LiveChecks::linesOf(int perKind)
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
        out.push_back({text, {}, levelOfLine(text)});
    }
    return out;
}

void LiveChecks::addFindingsUntilSaved(const CheckReport &report)
{
    m_untilSaved.append(report);
    scheduleChanged();
}

void LiveChecks::readSavedIni()
{
    const EditorDocument &document = m_editor.document();
    m_savedIni = QByteArray();
    QFile ini(QDir(document.folder).filePath(authoring::kLibraryIniFileName));
    if (document.kind == DocumentKind::Source && !document.folder.isEmpty() && ini.open(QIODevice::ReadOnly)) {
        m_savedIni = ini.readAll();
        if (m_savedIni.isNull())
            m_savedIni = QByteArray("");
    }
}

void LiveChecks::documentSaved()
{
    m_untilSaved = CheckReport();
    readSavedIni();
    // What the folder holds now decides which words have media: its files
    // are listed and judged again.
    startMediaJudging();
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
        return linesOf(perKind);
    // The reading's findings as they were read, until the words' are in.
    CheckReport reading;
    reading.append(m_untilSaved);
    reading.append(m_reading);
    std::vector<Line> out;
    for (const QString &text : reading.lines(perKind)) {
        out.push_back({text, {}, levelOfLine(text)});
    }
    return out;
}

int LiveChecks::takeWordsChecked()
{
    update();
    return std::exchange(m_wordsChecked, 0);
}

} // namespace lexivox::editor

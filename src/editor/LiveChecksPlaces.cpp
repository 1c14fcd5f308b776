#include "editor/LiveChecks.h"

#include "authoring/CheckSource.h"
#include "authoring/WordList.h"
#include "editor/LibraryEditor.h"
#include "editor/LiveChecksState.h"

#include <QRegularExpression>
#include <QSet>

#include <utility>

// The findings put together for the window: the units' findings with the
// places a save would give their words (the word list's lines, the books'
// and units' numbers), the reading's findings where their lines now stand.
namespace lexivox::editor {

namespace {

using authoring::CheckReport;
using authoring::Finding;
using authoring::Level;
using live::kTrailing;
using live::markedRow;
using live::placed;

// The kinds the live checks make themselves; the reading's findings of other
// kinds are shown beside them.
bool isLiveKind(const QString &kind, bool source)
{
    static const QSet<QString> words = {QStringLiteral("no-english"), QStringLiteral("unsafe-text"),
                                        QStringLiteral("duplicate"),  QStringLiteral("text-fit"),
                                        QStringLiteral("no-picture"), QStringLiteral("no-recording")};
    static const QSet<QString> lines = {
        QStringLiteral("too-long"),   QStringLiteral("beyond-bmp"),      QStringLiteral("chinese-in-english"),
        QStringLiteral("no-chinese"), QStringLiteral("swapped-columns"), QStringLiteral("start"),
        QStringLiteral("no-words")};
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

} // namespace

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
    // One more kept than shown: the lines shown read as with every finding kept.
    m_report = CheckReport();
    m_report.keepAtMost(kShownPerKind + 1);
    m_targets.clear();
    const Places places = placesNow();
    m_report.append(m_untilSaved);
    addReadingFindings(places);
    if (places.source && !addScriptFindings(places))
        return;
    if (places.source)
        addStartFindings(places);
    for (std::size_t b = 0; b < m_books.size(); ++b) {
        for (std::size_t u = 0; u < m_books[b].units.size(); ++u) {
            addUnitFindings(places, b, u, 1);
        }
    }
    addFitFindings(places);
    addMediaFindings(places);
}

void LiveChecks::addStartFindings(const Places &places)
{
    // library.ini's start against the books and units a save writes, the
    // file as the save leaves it (rewritten when the settings changed).
    const EditorDocument &document = m_editor.document();
    authoring::LibraryContent content;
    for (std::size_t b = 0; b < document.books.size(); ++b) {
        if (places.bookNumbers[b] == 0)
            continue;
        authoring::ContentBook book{document.books[b].name, {}};
        for (std::size_t u = 0; u < document.books[b].units.size(); ++u) {
            if (places.unitNumbers[b][u] != 0)
                book.units.push_back({document.books[b].units[u].caption, {}});
        }
        content.books.push_back(std::move(book));
    }
    const authoring::ContentSettings &had = document.savedSettings;
    const authoring::ContentSettings &now = document.settings;
    const bool changed = had.caption != now.caption || had.lastBook != now.lastBook || had.lastUnit != now.lastUnit;
    authoring::checkSourceStart(changed ? libraryIniBytes(now, m_savedIni) : m_savedIni, content, m_report);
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
    return authoring::wordPlace(places.bookNumbers[b], authoring::ContentBook{book.name, {}}, places.unitNumbers[b][u],
                                authoring::ContentUnit{unit.caption, {}}, row + 1,
                                authoring::ContentWord{unit.words[std::size_t(row)].english, {}, {}});
}

void LiveChecks::addUnitFindings(const Places &places, std::size_t b, std::size_t u, int which)
{
    // A unit's findings of one kind (0: its lines', 1: its words', 2: the
    // fit of its words) with their places. Past the findings shown of a
    // level and kind, a unit's are only counted, unplaced: an edit in a
    // library of many findings costs what is shown, not what there is.
    UnitState &state = m_books[b].units[u];
    const std::vector<Finding> *from[] = {&state.lineFindings, &state.wordFindings, &state.fitFindings};
    const std::vector<Finding> &found = *from[which];
    if (found.empty())
        return;
    const auto place = [&](int row) { return placeOf(places, b, u, row); };
    std::vector<live::FindingGroup> &groups = state.groups[which];
    if (!state.grouped[which]) {
        state.grouped[which] = true;
        groups = live::groupsOf(found);
    }
    std::vector<char> shown(groups.size(), 1);
    bool anyShown = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const live::FindingGroup &group = groups[g];
        // The report would keep none of them once it would not keep the first.
        if (group.onRows && !m_report.keeps(group.level, group.kind, placed(found[group.first].where, place))) {
            shown[g] = 0;
            m_report.addCounted(group.level, group.kind, group.count);
        }
        anyShown = anyShown || shown[g];
    }
    if (!anyShown)
        return;
    const auto isShown = [&](const Finding &finding) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].level == finding.level && groups[g].kind == finding.kind)
                return shown[g] != 0;
        }
        return true;
    };

    UnitState::Placed &kept = state.placed;
    const EditorBook &book = m_editor.document().books[b];
    const EditorUnit &unit = book.units[u];
    const bool same = kept.valid && kept.book == places.bookNumbers[b] && kept.unit == places.unitNumbers[b][u] &&
                      kept.bookName == book.name && kept.caption == unit.caption &&
                      (!places.source || kept.lines == places.lines[b][u]);
    if (!same) {
        kept = UnitState::Placed{};
        kept.valid = true;
        kept.book = places.bookNumbers[b];
        kept.unit = places.unitNumbers[b][u];
        kept.bookName = book.name;
        kept.caption = unit.caption;
        kept.lines = places.source ? places.lines[b][u] : std::vector<int>();
    }
    if (!kept.made[which]) {
        kept.made[which] = true;
        for (const Finding &finding : found) {
            kept.findings[which].push_back({finding.level, finding.kind, placed(finding.where, place),
                                            placed(finding.message, place), finding.hint});
            kept.rows[which].push_back(markedRow(finding.where));
        }
    }
    for (std::size_t i = 0; i < kept.findings[which].size(); ++i) {
        const Finding &finding = kept.findings[which][i];
        if (!isShown(finding))
            continue;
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
    // A word list without a word, and no error before it.
    std::size_t kept = 0;
    for (const BookState &book : m_books) {
        for (const UnitState &unit : book.units)
            kept += unit.kept;
    }
    if (kept == 0 && m_report.count(Level::Error) == m_untilSaved.count(Level::Error))
        authoring::reportNoWords(format.fileName, m_report);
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
                const QString where = authoring::TextFitter::unitPlace(places.bookNumbers[b], places.unitNumbers[b][u]);
                authoring::TextFitter::add(where, misfit.message, m_report);
                m_targets.insert(where, {int(b), int(u), -1});
            }
            addUnitFindings(places, b, u, 2);
        }
    }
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

} // namespace lexivox::editor

#include "authoring/CheckReport.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace lexivox::authoring {

QString CheckReport::keyOf(Level level, const QString &kind)
{
    return QString::number(int(level)) + u'\x1f' + kind;
}

namespace {

// A place "words.tsv line 3" as its file and line; line 0 for any other place.
struct LinePlace
{
    QString file;
    int line = 0;
};

LinePlace linePlaceOf(const QString &where)
{
    // The pattern of the places the word list's findings name (lineOf() in
    // WordList.h), in the language shown.
    static thread_local QString pattern;
    static thread_local QRegularExpression expression;
    const QString current = QCoreApplication::translate("lexivox::authoring", "%1 line %2");
    if (current != pattern) {
        pattern = current;
        QString regex = QRegularExpression::escape(current);
        regex.replace(QLatin1String("\\%1"), QLatin1String("(.+)"))
            .replace(QLatin1String("\\%2"), QLatin1String("(\\d+)"));
        expression = QRegularExpression(u'^' + regex + u'$');
    }
    const QRegularExpressionMatch match = expression.match(where);
    if (!match.hasMatch())
        return {};
    const int fileGroup = pattern.indexOf(QLatin1String("%1")) < pattern.indexOf(QLatin1String("%2")) ? 1 : 2;
    return {match.captured(fileGroup), match.captured(3 - fileGroup).toInt()};
}

} // namespace

void CheckReport::add(Level level, const QString &kind, const QString &where, const QString &message,
                      const QString &hint)
{
    if (m_keep > 0 && !kind.isEmpty()) {
        const QString key = keyOf(level, kind);
        int &kept = m_kept[key];
        if (kept >= m_keep && !displaceLast(level, kind, where)) {
            ++m_dropped[key];
            ++m_droppedAt[int(level)];
            return;
        }
        kept = std::min(kept + 1, m_keep);
        const auto order = lineOrder(where);
        auto last = m_lastKept.find(key);
        if (last == m_lastKept.end())
            m_lastKept.insert(key, order);
        else if (last->has_value() && (!order || *order >= **last))
            *last = order;
    }
    m_findings.push_back({level, kind, where, message, hint});
}

std::optional<std::pair<int, int>> CheckReport::lineOrder(const QString &where) const
{
    if (where.isEmpty() || !where.back().isDigit())
        return std::nullopt;
    const LinePlace place = linePlaceOf(where);
    if (place.line <= 0)
        return std::nullopt;
    const auto rank = m_fileRank.constFind(place.file);
    if (rank != m_fileRank.constEnd())
        return std::pair{*rank, place.line};
    const int next = int(m_fileRank.size());
    m_fileRank.insert(place.file, next);
    return std::pair{next, place.line};
}

bool CheckReport::keeps(Level level, const QString &kind, const QString &where) const
{
    if (m_keep == 0 || kind.isEmpty())
        return true;
    const QString key = keyOf(level, kind);
    if (m_kept.value(key) < m_keep)
        return true;
    const auto order = lineOrder(where);
    const auto last = m_lastKept.value(key);
    return order && (!last || *order < *last);
}

void CheckReport::addCounted(Level level, const QString &kind, int count)
{
    if (count <= 0)
        return;
    m_dropped[keyOf(level, kind)] += count;
    m_droppedAt[int(level)] += count;
}

bool CheckReport::displaceLast(Level level, const QString &kind, const QString &where)
{
    const QString key = keyOf(level, kind);
    const auto order = lineOrder(where);
    const auto last = m_lastKept.value(key);
    if (!order || (last && *order >= *last))
        return false;
    // The kept one shown last: the last found on another place, else the
    // last found on the last line. Then the place of the one shown last of
    // the others.
    std::optional<std::size_t> lastAt;
    std::optional<std::pair<int, int>> lastOrder; // nothing: another place
    std::optional<std::pair<int, int>> nextLast;  // the others' last line
    bool otherPlaceLeft = false;                  // an other's on another place
    bool anyLeft = false;
    const auto leave = [&](const std::optional<std::pair<int, int>> &place) {
        anyLeft = true;
        if (!place)
            otherPlaceLeft = true;
        else
            nextLast = nextLast ? std::max(*nextLast, *place) : *place;
    };
    for (std::size_t i = 0; i < m_findings.size(); ++i) {
        const Finding &finding = m_findings[i];
        if (finding.level != level || finding.kind != kind)
            continue;
        const auto found = lineOrder(finding.where);
        const bool later = !lastAt || !found || (lastOrder && *found >= *lastOrder);
        if (!later) {
            leave(found);
            continue;
        }
        if (lastAt)
            leave(lastOrder);
        lastAt = i;
        lastOrder = found;
    }
    m_findings.erase(m_findings.begin() + std::ptrdiff_t(*lastAt));
    if (anyLeft)
        m_lastKept.insert(key, otherPlaceLeft ? std::nullopt : nextLast);
    else
        m_lastKept.remove(key); // the one taking its place is the last

    ++m_dropped[key];
    ++m_droppedAt[int(level)];
    return true;
}

void CheckReport::append(const CheckReport &other)
{
    for (const Finding &finding : other.m_findings)
        add(finding.level, finding.kind, finding.where, finding.message, finding.hint);
    for (auto it = other.m_dropped.begin(); it != other.m_dropped.end(); ++it)
        m_dropped[it.key()] += it.value();
    for (int level = 0; level < 3; ++level)
        m_droppedAt[level] += other.m_droppedAt[level];
}

void CheckReport::removeKind(const QString &kind)
{
    std::erase_if(m_findings, [&kind](const Finding &finding) { return finding.kind == kind; });
    for (const Level level : {Level::Note, Level::Warning, Level::Error}) {
        m_kept.remove(keyOf(level, kind));
        m_lastKept.remove(keyOf(level, kind));
        m_droppedAt[int(level)] -= m_dropped.take(keyOf(level, kind));
    }
}

int CheckReport::count(Level level) const
{
    return m_droppedAt[int(level)] +
           int(std::count_if(m_findings.begin(), m_findings.end(),
                             [level](const Finding &finding) { return finding.level == level; }));
}

int CheckReport::countKind(const QString &kind) const
{
    int dropped = 0;
    for (const Level level : {Level::Note, Level::Warning, Level::Error})
        dropped += m_dropped.value(keyOf(level, kind));
    return dropped + int(std::count_if(m_findings.begin(), m_findings.end(),
                                       [&kind](const Finding &finding) { return finding.kind == kind; }));
}

QString levelName(Level level)
{
    switch (level) {
    case Level::Error:
        return QCoreApplication::translate("CheckReport", "error");
    case Level::Warning:
        return QCoreApplication::translate("CheckReport", "warning");
    case Level::Note:
        break;
    }
    return QCoreApplication::translate("CheckReport", "note");
}

namespace {

int levelRank(Level level)
{
    return level == Level::Error ? 0 : level == Level::Warning ? 1 : 2;
}

} // namespace

std::vector<Finding> CheckReport::ordered() const
{
    // Errors, then warnings, then notes; in each, the findings on lines of a
    // file by file (in the order the files first appear) and line, then
    // those on other places in the order found.
    std::vector<LinePlace> places;
    places.reserve(m_findings.size());
    QHash<QString, int> fileRank;
    for (const Finding &finding : m_findings) {
        places.push_back(linePlaceOf(finding.where));
        if (places.back().line > 0 && !fileRank.contains(places.back().file))
            fileRank.insert(places.back().file, int(fileRank.size()));
    }
    std::vector<std::size_t> order(m_findings.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int levelA = levelRank(m_findings[a].level);
        const int levelB = levelRank(m_findings[b].level);
        if (levelA != levelB)
            return levelA < levelB;
        const LinePlace &placeA = places[a];
        const LinePlace &placeB = places[b];
        if ((placeA.line > 0) != (placeB.line > 0))
            return placeA.line > 0;
        if (placeA.line == 0)
            return false;
        const int rankA = fileRank.value(placeA.file);
        const int rankB = fileRank.value(placeB.file);
        if (rankA != rankB)
            return rankA < rankB;
        return placeA.line < placeB.line;
    });
    std::vector<Finding> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order)
        sorted.push_back(m_findings[i]);
    return sorted;
}

QStringList CheckReport::lines(int perKind) const
{
    QStringList out;
    QHash<QString, int> shown;
    QHash<QString, int> left;
    QHash<QString, int> lastShown; // the line of the last finding shown of a kind
    QStringList leftOrder;
    for (const Finding &finding : ordered()) {
        const QString key = levelName(finding.level) + u'\x1f' + finding.kind;
        if (!finding.kind.isEmpty() && shown.value(key) >= perKind) {
            if (!left.contains(key))
                leftOrder.append(key);
            ++left[key];
            continue;
        }
        ++shown[key];
        lastShown.insert(key, int(out.size()));
        QString line = levelName(finding.level) + QLatin1String(": ");
        if (!finding.where.isEmpty())
            line += finding.where + QLatin1String(": ");
        line += finding.message;
        if (!finding.hint.isEmpty())
            line += QLatin1String(" (") + finding.hint + u')';
        out.append(line);
    }
    // The findings only counted come after those kept of their kind: a kind
    // none of whose kept findings was left over comes after the last one
    // shown of it.
    std::vector<std::pair<int, QString>> countedOnly;
    for (auto it = m_dropped.begin(); it != m_dropped.end(); ++it) {
        const Level level = Level(it.key().section(u'\x1f', 0, 0).toInt());
        const QString key = levelName(level) + u'\x1f' + it.key().section(u'\x1f', 1);
        if (!left.contains(key))
            countedOnly.emplace_back(lastShown.value(key, int(out.size())), key);
        left[key] += it.value();
    }
    std::sort(countedOnly.begin(), countedOnly.end());
    for (const auto &[shownAt, key] : countedOnly)
        leftOrder.append(key);
    for (const QString &key : leftOrder) {
        const QString level = key.section(u'\x1f', 0, 0);
        out.append(QCoreApplication::translate("CheckReport", "%1: ... and %2 more like the last %3")
                       .arg(level)
                       .arg(left.value(key))
                       .arg(perKind));
    }
    return out;
}

QString CheckReport::summary() const
{
    return QCoreApplication::translate("CheckReport", "errors: %1, warnings: %2, notes: %3")
        .arg(count(Level::Error))
        .arg(count(Level::Warning))
        .arg(count(Level::Note));
}

} // namespace lexivox::authoring

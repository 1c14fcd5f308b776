/*
 * Gathers findings in the order they are added and turns them into text for the user. Joining
 * another report on or dropping a kind keeps that order, and the counts are taken from the one
 * list on demand, so there is no second tally to keep in step. The text form cuts off a kind that
 * repeats too often and closes with a line for what was held back.
 */
#include "authoring/CheckReport.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace lexivox::authoring {

void CheckReport::add(Level level, const QString &kind, const QString &where, const QString &message,
                      const QString &hint)
{
    m_findings.push_back({level, kind, where, message, hint});
}

void CheckReport::append(const CheckReport &other)
{
    m_findings.insert(m_findings.end(), other.m_findings.begin(), other.m_findings.end());
}

void CheckReport::removeKind(const QString &kind)
{
    std::erase_if(m_findings, [&kind](const Finding &finding) { return finding.kind == kind; });
}

int CheckReport::count(Level level) const
{
    return int(std::count_if(m_findings.begin(), m_findings.end(),
                             [level](const Finding &finding) { return finding.level == level; }));
}

int CheckReport::countKind(const QString &kind) const
{
    return int(std::count_if(m_findings.begin(), m_findings.end(),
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

QStringList CheckReport::lines(int perKind) const
{
    QStringList out;
    QHash<QString, int> shown;
    QHash<QString, int> left;
    QStringList leftOrder;
    for (const Finding &finding : m_findings) {
        // Level and kind are limited together, so warnings and notes of one kind do not use up
        // each other's lines. The control character between them lets the level be cut out again
        // below.
        const QString key = levelName(finding.level) + u'\x1f' + finding.kind;
        // A finding without a kind is never held back. With perKind 30 and 35 findings alike, 30
        // are written and left reaches 5.
        if (!finding.kind.isEmpty() && shown.value(key) >= perKind) {
            if (!left.contains(key))
                leftOrder.append(key);
            ++left[key];
            continue;
        }
        ++shown[key];
        QString line = levelName(finding.level) + QLatin1String(": ");
        if (!finding.where.isEmpty())
            line += finding.where + QLatin1String(": ");
        line += finding.message;
        if (!finding.hint.isEmpty())
            line += QLatin1String(" (") + finding.hint + u')';
        out.append(line);
    }
    // A QHash has no dependable order, so leftOrder lists the kinds as they first passed the
    // limit; these lines follow all the findings.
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

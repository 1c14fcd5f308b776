#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What a check of a source folder or a library found, problem by problem, so
// that one run reports every problem instead of the first only.
namespace lexivox::authoring {

enum class Level
{
    Note,    // normal, but worth knowing (a word without a picture, ...)
    Warning, // a likely mistake (a near-miss media name, a duplicate, ...)
    Error,   // stops a build or a start (a line that cannot be read, ...)
};

struct Finding
{
    Level level = Level::Note;
    QString kind;  // a short fixed key ("no-picture", "duplicate", ...): findings of one kind are counted together
    QString where; // "words.tsv line 3", "book 1 \"Grade 3\", unit 2 \"Fruit\", word 4 \"apple\"", a file; may be empty
    QString message; // what was found and what was expected
    QString hint;    // the likely fix; may be empty
};

class CheckReport
{
public:
    void add(Level level, const QString &kind, const QString &where, const QString &message, const QString &hint = {});
    void append(const CheckReport &other);
    // Drops every finding of `kind`.
    void removeKind(const QString &kind);
    // From now on keeps the first `perKind` findings of each level and kind
    // in the order they are shown (ordered() below) and only counts the
    // others (a library of a million words without media has two million
    // notes): lines(n) with n < perKind reads as with every finding kept. A
    // finding on a line that comes after `perKind` kept ones on later lines
    // or other places takes the place of the last of them. The counts are
    // always those of every finding.
    void keepAtMost(int perKind) { m_keep = perKind; }
    int keptAtMost() const { return m_keep; }
    // Whether a finding of `level` and `kind` on `where` added now would be
    // kept (its text is worth making).
    bool keeps(Level level, const QString &kind, const QString &where = {}) const;
    // Counts `count` findings of `level` and `kind` that keeps() says would
    // not be kept (all shown after the kept ones), without their texts: a
    // caller that has many of them in order skips making them.
    void addCounted(Level level, const QString &kind, int count);

    const std::vector<Finding> &findings() const { return m_findings; }
    int count(Level level) const;
    int countKind(const QString &kind) const;
    bool hasErrors() const { return count(Level::Error) > 0; }
    bool hasWarnings() const { return count(Level::Warning) > 0; }

    // The findings as they are shown: errors first, then warnings, then notes,
    // each group in the order of the files (line numbers ascending), findings
    // on other places in the order found.
    std::vector<Finding> ordered() const;
    // One line per finding ("error: words.tsv line 3: ... (hint)") in the order
    // above, at most `perKind` of one kind, then a line counting the rest of it.
    QStringList lines(int perKind = 30) const;
    // "2 errors, 1 warning, 3 notes"
    QString summary() const;

private:
    static QString keyOf(Level level, const QString &kind);
    // Where a finding on `where` comes among the kept ones of its level and
    // kind: {file rank, line} for a line of a file, nothing for any other
    // place (those come after the lines, in the order found).
    std::optional<std::pair<int, int>> lineOrder(const QString &where) const;
    // Drops the kept finding of `level` and `kind` shown last, for one on a
    // line shown before it; false when the new one comes after it.
    bool displaceLast(Level level, const QString &kind, const QString &where);

    std::vector<Finding> m_findings;
    int m_keep = 0;                 // 0: every finding is kept
    QHash<QString, int> m_kept;     // level and kind -> findings kept
    // When keeping: the files of line places in the order first met, and per
    // level and kind the place of the kept finding shown last.
    mutable QHash<QString, int> m_fileRank;
    QHash<QString, std::optional<std::pair<int, int>>> m_lastKept;
    QHash<QString, int> m_dropped;  // level and kind -> findings only counted
    int m_droppedAt[3] = {0, 0, 0}; // by level
};

// "error", "warning", "note" (translated).
QString levelName(Level level);

} // namespace lexivox::authoring

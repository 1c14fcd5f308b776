#include "authoring/NearMiss.h"

#include <QHash>

#include <algorithm>
#include <cstdint>

namespace lexivox::authoring {

namespace {

constexpr int kMostEdits = 2;
// Longer names are not typed by hand: they are left out of the index.
constexpr qsizetype kLongestName = 64;

// FNV-1a over the characters of `text` but those at `skip1` and `skip2`
// (-1: none), and the length left, so that different deletions of different
// strings rarely meet; the candidates are compared in full afterwards.
std::uint64_t hashWithout(QStringView text, qsizetype skip1, qsizetype skip2)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == skip1 || i == skip2)
            continue;
        hash ^= text[i].unicode();
        hash *= 1099511628211ull;
    }
    return hash ^ (std::uint64_t(text.size() - (skip1 >= 0) - (skip2 >= 0)) << 56);
}

// Every string `text` becomes by deleting up to `deletions` of its characters.
template <typename Visit> void forEachDeletion(QStringView text, int deletions, Visit visit)
{
    visit(hashWithout(text, -1, -1));
    if (deletions < 1)
        return;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && text[i] == text[i - 1])
            continue; // the same string as deleting the one before
        visit(hashWithout(text, i, -1));
        if (deletions < 2)
            continue;
        for (qsizetype j = i + 1; j < text.size(); ++j) {
            if (j > i + 1 && text[j] == text[j - 1])
                continue;
            visit(hashWithout(text, i, j));
        }
    }
}

} // namespace

int nearMissEdits(qsizetype length)
{
    return length <= 5 ? 1 : kMostEdits;
}

int editDistance(QStringView a, QStringView b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (std::abs(n - m) > limit)
        return limit + 1;
    // Three rows of the table: the one before the last, the last, this one.
    std::vector<int> before(std::size_t(m + 1)), last(std::size_t(m + 1)), row(std::size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        last[std::size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        row[0] = int(i);
        int smallest = row[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value =
                std::min({last[std::size_t(j)] + 1, row[std::size_t(j - 1)] + 1, last[std::size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                value = std::min(value, before[std::size_t(j - 2)] + 1);
            row[std::size_t(j)] = value;
            smallest = std::min(smallest, value);
        }
        if (smallest > limit)
            return limit + 1;
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[std::size_t(m)], limit + 1);
}

std::vector<int> nearMisses(const QStringList &names, const QStringList &texts)
{
    std::vector<int> found(std::size_t(names.size()), -1);
    if (names.isEmpty() || texts.isEmpty())
        return found;
    // The names by what is left of them after up to two deletions. A text
    // within k edits of a name shares with it a string that k deletions from
    // each make (a swap of neighbours is one deletion on either side).
    QHash<std::uint64_t, std::vector<int>> index;
    std::vector<bool> lengths(std::size_t(kLongestName + 1 + kMostEdits), false);
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QString &name = names[n];
        if (name.isEmpty() || name.size() > kLongestName)
            continue;
        lengths[std::size_t(name.size())] = true;
        forEachDeletion(name, kMostEdits, [&](std::uint64_t hash) {
            std::vector<int> &entry = index[hash];
            if (entry.empty() || entry.back() != int(n))
                entry.push_back(int(n));
        });
    }
    std::vector<bool> ambiguous(found.size(), false);
    std::vector<int> comparedWith(found.size(), -1); // the last text each name was compared with
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const QString &text = texts[t];
        const int edits = nearMissEdits(text.size());
        if (text.isEmpty() || text.size() > kLongestName)
            continue;
        bool anyLength = false;
        for (qsizetype l = std::max<qsizetype>(1, text.size() - edits); l <= text.size() + edits && !anyLength; ++l)
            anyLength = l < qsizetype(lengths.size()) && lengths[std::size_t(l)];
        if (!anyLength)
            continue;
        forEachDeletion(text, edits, [&](std::uint64_t hash) {
            const auto entry = index.constFind(hash);
            if (entry == index.constEnd())
                return;
            for (const int n : *entry) {
                if (comparedWith[std::size_t(n)] == int(t))
                    continue;
                comparedWith[std::size_t(n)] = int(t);
                const int distance = editDistance(text, names[n], edits);
                if (distance == 0 || distance > edits)
                    continue;
                int &match = found[std::size_t(n)];
                if (match < 0)
                    match = int(t);
                else if (match != int(t))
                    ambiguous[std::size_t(n)] = true;
            }
        });
    }
    for (std::size_t n = 0; n < found.size(); ++n) {
        if (ambiguous[n])
            found[n] = -1;
    }
    return found;
}

} // namespace lexivox::authoring

#pragma once

// What the live checks keep between edits, shared by their parts
// (LiveChecks*.cpp): each unit's findings and the places they are shown at.

#include "authoring/CheckReport.h"
#include "authoring/CheckSource.h"
#include "authoring/MediaMatch.h"
#include "editor/LiveChecks.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <algorithm>
#include <utility>
#include <vector>

namespace lexivox::editor {

namespace live {

// A word's place while its unit keeps its findings: its row between two
// marks, put in place of the word's place in the library when they are shown.
constexpr QChar kMark = QChar(0x1d);

inline QString rowMark(int row)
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

inline int markedRow(const QString &where)
{
    if (!where.startsWith(kMark))
        return -1;
    const qsizetype close = where.indexOf(kMark, 1);
    return close < 0 ? -1 : QStringView(where).mid(1, close - 1).toInt();
}

// The lines after the last word, for a reading's finding on one of them.
constexpr int kTrailing = -2;

// A unit's findings of one level and kind: how many, which is shown first
// (on the lowest row), whether all are on a row of the unit.
struct FindingGroup
{
    authoring::Level level = authoring::Level::Note;
    QString kind;
    int count = 0;
    std::size_t first = 0;
    bool onRows = true;
};

inline std::vector<FindingGroup> groupsOf(const std::vector<authoring::Finding> &found)
{
    std::vector<FindingGroup> groups;
    std::vector<int> firstRows;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const authoring::Finding &finding = found[i];
        auto group = std::find_if(groups.begin(), groups.end(), [&](const FindingGroup &each) {
            return each.level == finding.level && each.kind == finding.kind;
        });
        const int row = markedRow(finding.where);
        if (group == groups.end()) {
            group = groups.insert(groups.end(), FindingGroup{finding.level, finding.kind, 0, i});
            firstRows.push_back(row);
        }
        int &firstRow = firstRows[std::size_t(group - groups.begin())];
        if (row < 0) {
            group->onRows = false;
        } else if (row < firstRow) {
            group->first = i;
            firstRow = row;
        }
        ++group->count;
    }
    return groups;
}

} // namespace live

// A text's picture and recording: the file of the folder's listing each
// takes (kSetFile: one set since the save; -1: none) and its further formats.
struct LiveChecks::MediaText
{
    static constexpr int kSetFile = -2;
    int row = 0;
    QString folded;
    std::size_t hash = 0; // qHash(folded)
    int chosen[2] = {-1, -1};
    std::vector<int> others[2];
};

// A text where it first stands in the library.
struct LiveChecks::FirstText
{
    std::size_t book = 0;
    std::size_t unit = 0;
    const MediaText *text = nullptr;
};

// The texts where they first stand, by their case-folded form: an open
// table of the hashes the units keep, so that a walk of every text of the
// library hashes no text.
struct LiveChecks::FirstIndex
{
    std::vector<FirstText> firsts;
    std::vector<int> table; // index into firsts, or -1

    void reserve(std::size_t count)
    {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        table.assign(size, -1);
        firsts.reserve(count);
    }
    // Adds `first` unless its text is there already.
    void add(const FirstText &first)
    {
        for (std::size_t at = first.text->hash & (table.size() - 1);; at = (at + 1) & (table.size() - 1)) {
            if (table[at] < 0) {
                table[at] = int(firsts.size());
                firsts.push_back(first);
                return;
            }
            const MediaText &there = *firsts[std::size_t(table[at])].text;
            if (there.hash == first.text->hash && there.folded == first.text->folded)
                return;
        }
    }
    // The index of the text folding to `folded`, or -1.
    int find(const QString &folded) const
    {
        if (table.empty())
            return -1;
        const std::size_t hash = qHash(folded);
        for (std::size_t at = hash & (table.size() - 1);; at = (at + 1) & (table.size() - 1)) {
            if (table[at] < 0)
                return -1;
            const MediaText &there = *firsts[std::size_t(table[at])].text;
            if (there.hash == hash && there.folded == folded)
                return table[at];
        }
    }
};

// One kind of media as the folder held it when opened or last saved.
struct LiveChecks::MediaFiles
{
    std::unique_ptr<authoring::media::MediaLookup> lookup;
    QHash<QString, int> index;                         // file name -> its place in the listing
    QHash<QString, std::vector<int>> byBase;           // case-folded name before the last dot -> the files with it
    std::vector<authoring::MediaFileVerdict> verdicts; // by file, once judged
    std::vector<char> clear[2]; // a library's file in clear form, when a word takes it and when none does
};

struct LiveChecks::UnitState
{
    bool dirty = true;
    std::size_t words = 0;
    std::size_t kept = 0;                         // the words a save writes (their texts fit the database)
    std::vector<authoring::Finding> lineFindings; // the reading's checks of each line's texts (a source)
    authoring::ScriptJudgement scripts;           // with rows for lines (a source)
    std::vector<authoring::Finding> wordFindings; // checkWords()
    std::vector<authoring::Finding> fitFindings;  // the words' texts in the learner's window
    std::vector<TextFit> fits;                    // English and Chinese of each row
    std::vector<int> extraLines;                  // line breaks inside each row's written line (a CSV); empty: none
    // The texts first in the unit that can name media, with the files they
    // take (all words of a text share its media).
    std::vector<MediaText> media;

    // The line, word and fit findings by level and kind (live::groupsOf).
    std::vector<live::FindingGroup> groups[3];
    bool grouped[3] = {false, false, false};

    // The same findings with the words' places put in, kept while the
    // places stay (the unit's numbers, names and lines); each kind made when
    // first shown.
    struct Placed
    {
        bool valid = false;
        bool made[3] = {false, false, false};
        int book = 0;
        int unit = 0;
        QString bookName;
        QString caption;
        std::vector<int> lines;
        std::vector<authoring::Finding> findings[3]; // line, word and fit findings
        std::vector<int> rows[3];                    // the row each leads to, or -1
    } placed;
};

struct LiveChecks::BookState
{
    std::vector<UnitState> units;
};

// Where the findings stand in the document as it is now: the line of each
// word in the word list a save would write, and the numbers a save gives
// the books and units.
struct LiveChecks::Places
{
    bool source = false;                              // places are lines of the word list
    std::vector<std::vector<std::vector<int>>> lines; // by book, unit and row
    std::vector<int> beforeStart;                     // where each line's lines without a word now start
    int trailingStart = 0;
    std::vector<int> bookNumbers;              // 0: left out by a save
    std::vector<std::vector<int>> unitNumbers; // 0: left out by a save
};

} // namespace lexivox::editor

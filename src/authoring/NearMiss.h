#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Media files named by a slip of the keyboard: a name a few edits away from
// exactly one English text. The texts and names are matched through an index
// of what is left of each after deleting up to two of its characters, so a
// check of many thousand words compares only the pairs that can be near.
namespace lexivox::authoring {

// The edits a name may be away from a text of `length` characters: one for
// texts of up to five, two for longer ones.
int nearMissEdits(qsizetype length);

// The edit distance of `a` and `b` (an insertion, deletion, substitution or
// swap of two neighbours each count one), or `limit` + 1 when it is larger.
int editDistance(QStringView a, QStringView b, int limit);

// For each of `names`, the index of the one text of `texts` it is within
// nearMissEdits() of that text's length, and not equal to; -1 when there is
// none or more than one. Compare case-folded forms.
std::vector<int> nearMisses(const QStringList &names, const QStringList &texts);

} // namespace lexivox::authoring

#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The texts of a whole library, one for each case-folded form, in the order
// first added: the spelling kept is the first one added. A million short
// texts take some twenty megabytes (one array of characters, one of ends, a
// table of numbers), a fraction of what a set of strings takes.
namespace lexivox::authoring {

class FoldedTexts
{
public:
    // Adds `text` unless a text folding alike is there; whether it was added.
    bool add(const QString &text);
    // The index of the text folding like `text`, or -1.
    qsizetype indexOf(const QString &text) const;

    qsizetype size() const { return qsizetype(m_ends.size()); }
    QStringView at(qsizetype i) const;

private:
    // The slot of the table where the folded `folded` (hash `hash`) is or
    // would go.
    std::size_t slotOf(const QString &folded, std::uint32_t hash) const;
    void grow();

    std::vector<char16_t> m_characters; // the texts one after the other
    std::vector<std::uint32_t> m_ends;  // where each text ends in m_characters
    std::vector<std::uint32_t> m_hashes; // each text's folded form's hash
    std::vector<std::uint32_t> m_table;  // open addressing: 0 free, else index + 1
};

} // namespace lexivox::authoring

#include "authoring/FoldedTexts.h"

#include <QHash>

namespace lexivox::authoring {

namespace {

std::uint32_t hashOf(const QString &folded)
{
    return std::uint32_t(qHash(folded, 0x5bd1e995u));
}

} // namespace

QStringView FoldedTexts::at(qsizetype i) const
{
    const std::uint32_t begin = i == 0 ? 0 : m_ends[std::size_t(i) - 1];
    return QStringView(m_characters.data() + begin, qsizetype(m_ends[std::size_t(i)] - begin));
}

std::size_t FoldedTexts::slotOf(const QString &folded, std::uint32_t hash) const
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_table[slot];
        if (entry == 0)
            return slot;
        const std::size_t index = entry - 1;
        // Texts whose folded forms hash alike are compared in full.
        if (m_hashes[index] == hash && at(qsizetype(index)).toString().toCaseFolded() == folded)
            return slot;
    }
}

void FoldedTexts::grow()
{
    std::vector<std::uint32_t> table(m_table.empty() ? 1024 : m_table.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (std::size_t index = 0; index < m_hashes.size(); ++index) {
        std::size_t slot = m_hashes[index] & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = std::uint32_t(index + 1);
    }
    m_table = std::move(table);
}

bool FoldedTexts::add(const QString &text)
{
    // At most half the table in use, so that a search ends soon.
    if ((m_hashes.size() + 1) * 2 > m_table.size())
        grow();
    const QString folded = text.toCaseFolded();
    const std::uint32_t hash = hashOf(folded);
    const std::size_t slot = slotOf(folded, hash);
    if (m_table[slot] != 0)
        return false;
    m_characters.insert(m_characters.end(), text.utf16(), text.utf16() + text.size());
    m_ends.push_back(std::uint32_t(m_characters.size()));
    m_hashes.push_back(hash);
    m_table[slot] = std::uint32_t(m_hashes.size());
    return true;
}

qsizetype FoldedTexts::indexOf(const QString &text) const
{
    if (m_table.empty())
        return -1;
    const QString folded = text.toCaseFolded();
    const std::uint32_t entry = m_table[slotOf(folded, hashOf(folded))];
    return qsizetype(entry) - 1;
}

} // namespace lexivox::authoring

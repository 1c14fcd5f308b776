#include "authoring/LibraryContent.h"
#include "authoring/Translate.h"

#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>

namespace lexivox::authoring {

int LibraryContent::unitTotal() const
{
    int total = 0;
    for (const ContentBook &book : books)
        total += int(book.units.size());
    return total;
}

int LibraryContent::wordTotal() const
{
    int total = 0;
    for (const ContentBook &book : books) {
        for (const ContentUnit &unit : book.units)
            total += int(unit.words.size());
    }
    return total;
}

bool namesMedia(const QString &english)
{
    return !english.isEmpty() && scrambler::isSafeMediaName(english);
}

QString LibraryContent::placeOf(std::size_t b, std::size_t u, std::size_t w) const
{
    return placeInBook(int(b + 1), books[b], u, w);
}

QString placeInBook(int bookNumber, const ContentBook &book, std::size_t u, std::size_t w)
{
    const ContentUnit &unit = book.units[u];
    const ContentWord &word = unit.words[w];
    if (!word.where.isEmpty())
        return word.where;
    return libraryWordPlace(bookNumber, book.name, int(u + 1), unit.caption, int(w + 1), word.english);
}

QString libraryWordPlace(int book, const QString &bookName, int unit, const QString &caption, int word,
                         const QString &english)
{
    const QString bookPlace = tr("book %1 %2").arg(book).arg(quotedText(bookName));
    const QString unitPlace = tr("%1, unit %2 %3").arg(bookPlace).arg(unit).arg(quotedText(caption));
    return tr("%1, word %2 %3").arg(unitPlace).arg(word).arg(quotedText(english));
}

QString quotedText(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString wordPlace(int book, const ContentBook &bookEntry, int unit, const ContentUnit &unitEntry, int word,
                  const ContentWord &wordEntry)
{
    return QCoreApplication::translate("LibraryContent", "book %1 %2, unit %3 %4, word %5 %6")
        .arg(book)
        .arg(quotedText(bookEntry.name))
        .arg(unit)
        .arg(quotedText(unitEntry.caption))
        .arg(word)
        .arg(quotedText(wordEntry.english));
}

} // namespace lexivox::authoring

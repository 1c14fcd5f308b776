#include "authoring/UnusedMedia.h"
#include "authoring/Translate.h"

#include "authoring/CheckMedia.h"
#include "authoring/NearMiss.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

// The media files no word takes, and the word each is likely meant for: a
// name that differs from a word's text in letter case, end blanks or format,
// names its Chinese text, or is a near-miss of its English.
namespace lexivox::authoring {

namespace {

using namespace media;

// No text: a number of Texts that names none.
constexpr qsizetype kNoText = -1;

// A file no word uses, and the word it most likely belongs to (numbers of Texts).
struct Unused
{
    QString name;
    QString suffix; // lower case
    qsizetype likely = kNoText;
    bool blanks = false;
    QString caseTwin;             // the file taken for the word whose name differs only in letter case
    qsizetype byChinese = kNoText; // the word whose Chinese text names the file
    qsizetype nearMiss = kNoText;  // the one text the name is a near-miss of
};

bool hasEndBlanks(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// The word a file's base name stands for once the blanks at the ends are
// left out of the two: a file named with blanks for a text without them, or
// one named without the blanks of a text that has them.
class BlankTwins
{
public:
    explicit BlankTwins(const Texts &texts) : m_texts(texts) {}

    qsizetype find(const QString &base)
    {
        const QString key = base.trimmed().toCaseFolded();
        if (hasEndBlanks(base)) {
            if (const qsizetype exact = m_texts.indexOf(key); exact != kNoText)
                return exact;
        }
        if (!m_blankTexts) {
            // The texts with blanks at their ends, by their trimmed folded
            // form (the first word's). Few, if any.
            m_blankTexts.emplace();
            for (std::size_t i = 0; i < m_texts.size(); ++i) {
                const QString english = m_texts.english(i);
                if (hasEndBlanks(english) && !m_blankTexts->contains(english.trimmed().toCaseFolded()))
                    m_blankTexts->insert(english.trimmed().toCaseFolded(), qsizetype(i));
            }
        }
        const auto found = m_blankTexts->constFind(key);
        return found == m_blankTexts->constEnd() || m_texts.folded(std::size_t(*found)) == base.toCaseFolded()
                   ? kNoText
                   : *found;
    }

private:
    const Texts &m_texts;
    std::optional<QHash<QString, qsizetype>> m_blankTexts;
};

// The files no word uses, each with the word whose text its name differs from
// in letter case, format or end blanks.
std::vector<Unused> findUnused(const Texts &texts, const MediaMatch &match)
{
    const MediaType &type = match.type;
    BlankTwins blankTwins(texts);
    std::vector<Unused> unused;
    for (const QString &name : match.names) {
        if (match.used.contains(name))
            continue;
        Unused file;
        file.name = name;
        file.suffix = suffixOf(name).toLower();
        const QString base = baseOf(name);
        const bool sameSuffix = u'.' + file.suffix == type.extension.toLower();
        const bool otherFormat = type.otherSuffixes.contains(file.suffix);
        if (sameSuffix || otherFormat) {
            const qsizetype exact = texts.indexOf(base);
            if (exact != kNoText && sameSuffix)
                file.caseTwin = match.chosen[std::size_t(exact)];
            if (exact != kNoText && (!sameSuffix || !file.caseTwin.isEmpty())) {
                file.likely = exact;
            } else if (const qsizetype trimmed = blankTwins.find(base); trimmed != kNoText) {
                file.likely = trimmed;
                file.blanks = true;
            }
        }
        unused.push_back(std::move(file));
    }
    return unused;
}

// For the files still unexplained whose ending this kind of media has, the
// word without a file of this kind each is meant for: one whose Chinese text
// names the file exactly, else the one text the name is a near-miss of.
void findMeantWords(const Texts &texts, const MediaMatch &match, std::vector<Unused> &unused)
{
    const MediaType &type = match.type;
    const QStringList &takenSuffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < unused.size(); ++i) {
        const Unused &file = unused[i];
        const bool mediaSuffix = u'.' + file.suffix == type.extension.toLower() ||
                                 type.otherSuffixes.contains(file.suffix) || takenSuffixes.contains(file.suffix);
        if (file.likely == kNoText && mediaSuffix)
            open.push_back(i);
    }
    if (open.empty() || match.missing.empty())
        return;
    // The open files by name, so that each word is one look-up.
    QHash<QString, std::vector<std::size_t>> openByBase;
    for (const std::size_t i : open)
        openByBase[baseOf(unused[i].name)].push_back(i);
    QHash<std::size_t, int> chineseOf; // open file -> index in missing, -1 for more than one
    for (std::size_t m = 0; m < match.missing.size(); ++m) {
        const QString chinese = texts.chinese(match.missing[m]);
        if (chinese.isEmpty())
            continue;
        const auto files = openByBase.constFind(chinese);
        if (files == openByBase.constEnd())
            continue;
        for (const std::size_t file : *files) {
            const auto seen = chineseOf.constFind(file);
            chineseOf.insert(file, seen == chineseOf.constEnd() ? int(m) : -1);
        }
    }
    QStringList names;
    std::vector<std::size_t> nameOf;
    for (const std::size_t i : open) {
        const int chinese = chineseOf.value(i, -1);
        if (chinese >= 0) {
            unused[i].byChinese = qsizetype(match.missing[std::size_t(chinese)]);
            continue;
        }
        names.append(baseOf(unused[i].name).toCaseFolded());
        nameOf.push_back(i);
    }
    QStringList missing;
    missing.reserve(qsizetype(match.missing.size()));
    for (const std::uint32_t m : match.missing)
        missing.append(texts.folded(m));
    const std::vector<int> near = nearMisses(names, missing);
    for (std::size_t n = 0; n < near.size(); ++n) {
        if (near[n] >= 0)
            unused[nameOf[n]].nearMiss = qsizetype(match.missing[std::size_t(near[n])]);
    }
}

QString convertHint(const MediaType &type, const QString &name)
{
    return (type.picture ? tr("convert it to a JPEG picture named %1") : tr("convert it to a WAV recording named %1"))
        .arg(quotedText(name));
}

// A file named by the Chinese of a word without a file, or close to its text.
void reportMeantFile(const Texts &texts, const MediaMatch &match, const Unused &file, std::size_t word,
                     CheckReport &report)
{
    const MediaType &type = match.type;
    const QString shown = match.shownFolder + u'/' + file.name;
    const QString english = texts.english(word);
    // A source's file keeps its format; a library's must be in the one the program finds.
    const bool ownFormat = u'.' + file.suffix == type.extension.toLower();
    const QString fix = match.kind == FolderKind::Source
                            ? tr("rename it %1").arg(english + u'.' + suffixOf(file.name))
                        : ownFormat ? tr("rename it %1").arg(english + type.extension)
                                    : convertHint(type, english + type.extension);
    if (file.byChinese != kNoText)
        report.add(Level::Warning, QStringLiteral("chinese-name"), shown,
                   tr("is named by the Chinese of %1 (%2)").arg(quotedText(english), texts.where(word)), fix);
    else
        report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                   tr("belongs to no word; its name is close to %1 (%2), which has no %3")
                       .arg(quotedText(english), texts.where(word), type.picture ? tr("picture") : tr("recording")),
                   fix);
}

// A file whose name differs from a word's text in letter case, end blanks or format.
void reportLikelyFile(const Texts &texts, const MediaMatch &match, const Unused &file, CheckReport &report)
{
    const MediaType &type = match.type;
    const std::size_t likely = std::size_t(file.likely);
    const QString english = texts.english(likely);
    const QString where = texts.where(likely);
    const QString shown = match.shownFolder + u'/' + file.name;
    const QString expected = english + type.extension;
    if (!file.caseTwin.isEmpty()) {
        report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                   (match.kind == FolderKind::Source
                        ? tr("belongs to no word: %1 (%2) has %3, whose name differs from it only in letter "
                             "case; the build takes that one")
                        : tr("belongs to no word: %1 (%2) has %3, whose name differs from it only in letter "
                             "case; the program takes that one"))
                       .arg(quotedText(english), where, match.shownFolder + u'/' + file.caseTwin),
                   tr("remove the file that is not meant"));
    } else if (file.blanks) {
        report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                   tr("belongs to no word; it looks meant for %1 (%2), whose English text differs in the "
                      "blanks at its ends")
                       .arg(quotedText(english), where),
                   tr("remove the blanks from the text, or name the file %1").arg(quotedText(expected)));
    } else {
        const QString formatHint = file.suffix == QLatin1String("jpeg") || file.suffix == QLatin1String("wave")
                                       ? tr("rename it to %1").arg(quotedText(expected))
                                       : convertHint(type, expected);
        report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                   (match.kind == FolderKind::Source
                        ? tr("is meant for %1 (%2), but the build does not take .%3 files")
                              .arg(quotedText(english), where, file.suffix)
                        : tr("is meant for %1 (%2), but the program finds only %3 files")
                              .arg(quotedText(english), where, type.extension)),
                   formatHint);
    }
}

// The findings on the files no word uses; gives the texts of the words they
// are meant for, which are not reported as without a file.
QSet<qsizetype> reportUnused(const Texts &texts, const MediaMatch &match, const std::vector<Unused> &unused,
                             CheckReport &report)
{
    QSet<qsizetype> meant;
    for (const Unused &file : unused) {
        if (file.byChinese != kNoText || file.nearMiss != kNoText) {
            const qsizetype word = file.byChinese != kNoText ? file.byChinese : file.nearMiss;
            meant.insert(word);
            reportMeantFile(texts, match, file, std::size_t(word), report);
        } else if (file.likely != kNoText) {
            meant.insert(file.likely);
            reportLikelyFile(texts, match, file, report);
        } else {
            report.add(Level::Note, QStringLiteral("unused"), match.shownFolder + u'/' + file.name,
                       match.kind == FolderKind::Source ? tr("belongs to no word; the build leaves it out")
                                                        : tr("belongs to no word"));
        }
    }
    return meant;
}

} // namespace

// The files no word uses, each with the word it is likely meant for; gives
// the texts of those words.
QSet<qsizetype> reportUnusedFiles(const media::Texts &texts, const media::MediaMatch &match, CheckReport &report)
{
    std::vector<Unused> unused = findUnused(texts, match);
    findMeantWords(texts, match, unused);
    return reportUnused(texts, match, unused, report);
}

} // namespace lexivox::authoring

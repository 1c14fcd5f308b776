#include "study_window/WindowFonts.h"

namespace lexivox::study_window {

namespace {

// "WenQuanYi Zen Hei" is a sans-serif face with all of GB2312 (simplified and
// traditional forms); "AR PL KaitiM GB" is a Kai face with all of GB2312.
// "Baekmuk Dotum", the usual stand-in for Dotum, has only the traditional
// forms: 击, 动 and 画 of the animation prompt would come from another face.
const QString kZenHei = QStringLiteral("WenQuanYi Zen Hei");
const QString kKaitiGb = QStringLiteral("AR PL KaitiM GB");
const QString kLiberationSans = QStringLiteral("Liberation Sans");

} // namespace

QStringList fontFamiliesFor(QStringView legacyFamily)
{
    if (legacyFamily == kArialFamily)
        return {kLiberationSans, kZenHei};
    if (legacyFamily == kKaiFamily)
        return {kKaitiGb, kZenHei};
    if (legacyFamily == kDotumFamily)
        return {kZenHei};
    return {};
}

void installWindowFonts()
{
    static const bool installed = [] {
        for (QStringView family : {kArialFamily, kKaiFamily, kDotumFamily}) {
            const QString name = family.toString();
            // A substitution list set elsewhere is replaced, not extended: the
            // order of the families is what decides each character's face.
            QFont::removeSubstitutions(name);
            QFont::insertSubstitutions(name, fontFamiliesFor(family));
        }
        return true;
    }();
    Q_UNUSED(installed);
}

QFont windowFont(const FontSpec &spec, double zoom)
{
    // The families set on the font itself: Qt finds each face straight away,
    // without looking the legacy name up through fontconfig first.
    QFont font;
    const QStringList families = fontFamiliesFor(spec.family);
    if (families.isEmpty())
        font.setFamily(spec.family.toString());
    else
        font.setFamilies(families);
    font.setPointSizeF(spec.points * zoom);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace lexivox::study_window

#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"

#include <QString>

#include <memory>
#include <vector>

// Whether each library text fits the control of the study window that shows
// it, measured with the window's own fonts, control sizes and word wrap (the
// layout table FormMain is built from), at the window's own size and at the
// smallest zoom it is drawn at on a scaled screen, where fonts and controls do
// not shrink quite alike: a text that comes within 5 % of its control's edge
// there is warned about too. Needs a QGuiApplication (offscreen is enough);
// without one nothing is measured.
namespace lexivox::authoring {

void checkTextFit(const LibraryContent &content, CheckReport &report);
// The same for one book, number `bookNumber` (1-based): its name, its units'
// captions and its words.
void checkBookTextFit(int bookNumber, const ContentBook &book, CheckReport &report);

// The same measures for one text at a time, as an editor takes them while the
// teacher types. The measures belong to the thread that made them (fonts are
// not shared between threads); without a QGuiApplication nothing is measured.
class TextFitter
{
public:
    TextFitter();
    // Measures at `zoom` alone, as the window drawn at that zoom (a screen's
    // own) shows the texts: each Misfit is a text cut off there.
    explicit TextFitter(double zoom);
    ~TextFitter();
    TextFitter(const TextFitter &) = delete;
    TextFitter &operator=(const TextFitter &) = delete;

    struct Misfit
    {
        QString message; // the finding's text, as checkTextFit() words it
        bool cut = true; // cut off at the window's size or its smallest zoom; false: it only comes near the edge
    };
    // What checkTextFit() finds on a word's English text (its label and the
    // animation), its Chinese text, a unit's caption and a book's name, in its order.
    std::vector<Misfit> english(const QString &text) const;
    std::vector<Misfit> chinese(const QString &text) const;
    std::vector<Misfit> unitCaption(const QString &text) const;
    std::vector<Misfit> bookName(const QString &text) const;

    // A finding as checkTextFit() adds it, and the places it names a caption
    // and a book by (1-based).
    static void add(const QString &where, const QString &message, CheckReport &report);
    static QString unitPlace(int book, int unit);
    static QString bookPlace(int book);

    struct Measures;

private:
    std::unique_ptr<Measures> m_measures;
};

} // namespace lexivox::authoring

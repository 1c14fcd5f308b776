#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"
#include "core/Result.h"

#include <QImage>
#include <QString>

#include <functional>

// A printable word sheet: for each unit, pages of A4 with the book and unit
// as caption and every word's picture, English text and Chinese meaning, in
// the fonts the study window shows them in; pages numbered.
namespace lexivox::authoring {

struct SheetOptions
{
    int book = 0; // 1-based; 0: every book
    int unit = 0; // 1-based within the book; 0: every unit (needs a book)
};

// A word's picture as the program shows it (orientation applied), or a null image.
using PictureSource = std::function<QImage(const QString &english)>;

inline constexpr int kSheetColumns = 3;
inline constexpr int kSheetRows = 4;
inline constexpr int kWordsPerPage = kSheetColumns * kSheetRows;

// Writes the sheet of `content` to `pdfPath`; gives its number of pages.
// Takes a QGuiApplication (fonts).
Result<int> writeWordSheet(const LibraryContent &content, const PictureSource &pictures, const SheetOptions &options,
                           const QString &pdfPath);

// The same for a library folder: its database read with `password`, its
// pictures from Pics/ (scrambled or not). Problems reading it go to `report`.
Result<int> writeLibrarySheet(const QString &libraryFolder, const QString &password, int jet3CodePage,
                              const SheetOptions &options, const QString &pdfPath, CheckReport &report);

} // namespace lexivox::authoring

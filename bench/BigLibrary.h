#pragma once

#include <QSize>
#include <QString>

#include <optional>

// The big word library the benchmarks run on: one book of 2,000 units of 50
// words (100,000 words in one word table) and a small second book. Only the
// units the benchmarks show carry media: a 640 x 480 JPEG and a one-second
// recording for each of their words.
namespace lexivox::bench {

inline constexpr int kBigUnits = 2000;
inline constexpr int kWordsPerUnit = 50;
inline constexpr int kSmallUnits = 3;
inline constexpr int kSmallWordsPerUnit = 20;

// The program opens on unit 1 of book LastBook; its load reads LastUnit
// first, so the big library sends it near the end of the big book.
inline constexpr int kStartUnit = 1;
inline constexpr int kLateUnit = 1990;

inline constexpr QSize kPictureSize(640, 480);
inline constexpr int kRecordingMilliseconds = 1000;

inline const QString kBigWordTable = QStringLiteral("MainWords");
inline const QString kSmallWordTable = QStringLiteral("ExtraWords");

// The English text of word `word` (from 1) of unit `unit` (from 1) of the big
// book: letters only, different for every word of the book.
QString bigBookEnglish(int unit, int word);

// Writes the library (database, lexivox.ini, Pics/, voice/, all scrambled) into
// `folder`, which must not exist yet. Returns an error message, or nothing.
// With `everyWord`, every other word of the big book gets a small picture
// (a 32 x 24 JPEG) and a short recording too, so that each of the two media
// folders holds 100,000 entries.
std::optional<QString> writeBigLibrary(const QString &folder, const QString &password, bool everyWord = false);

} // namespace lexivox::bench

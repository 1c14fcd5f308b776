#pragma once

#include <QString>

// The files of a library folder, named once for the whole program and its tool.
// Folder and extension names are matched without regard to letter case.
namespace lexivox::layout {

inline const QString kDatabaseFileName = QStringLiteral("dbEnglishword.mdb");
inline const QString kPictureFolder = QStringLiteral("Pics");
inline const QString kVoiceFolder = QStringLiteral("voice");
inline const QString kPictureExtension = QStringLiteral(".jpg");
inline const QString kVoiceExtension = QStringLiteral(".wav");
// Settings written by people, never by the program (library/password, ...).
inline const QString kSettingsFileName = QStringLiteral("lexivox.ini");

// The largest files the program reads: a word's picture or recording beyond
// its limit is as if it were not there (no picture shown, nothing played),
// and a database beyond what a Jet file can hold (2 GB) is refused. A word's
// picture or recording is never near them; a file that is, is damaged or
// hostile, and reading it would only cost the learner's memory and time.
inline constexpr qint64 kLargestPictureBytes = qint64(64) << 20;
inline constexpr qint64 kLargestRecordingBytes = qint64(256) << 20;
inline constexpr qint64 kLargestDatabaseBytes = qint64(2) << 30;
// A picture is decoded only when it has at most this many pixels as it will
// be decoded (a JPEG at the size it is shown), whatever its header claims.
inline constexpr qint64 kLargestDecodedPixels = qint64(50'000'000);

// "2 GB", "64 MB": a limit in words.
inline QString sizeInWords(qint64 bytes)
{
    return bytes >= (qint64(1) << 30) ? QStringLiteral("%1 GB").arg(bytes >> 30)
                                      : QStringLiteral("%1 MB").arg(bytes >> 20);
}

} // namespace lexivox::layout

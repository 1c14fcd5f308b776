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

} // namespace lexivox::layout

#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace lexivox::i18n {

// The language of the program's and the tool's own messages: Simplified
// Chinese ("zh_CN") when the first language the user asks for is any Chinese,
// English ("en") otherwise. The window's captions are Chinese in every locale.
QString messageLanguage(const QStringList &uiLanguages);

// Installs our messages in the language of the system's locale, and Qt's own
// (the buttons of message boxes and file dialogs, the command line's help)
// from the Qt translations installed with Qt. Both are optional: without them
// the messages are English. The translators are children of `application`.
void installTranslations(QCoreApplication &application);
// The same in a given language ("zh_CN" or "en"), whatever the locale.
void installTranslations(QCoreApplication &application, const QString &language);

} // namespace lexivox::i18n

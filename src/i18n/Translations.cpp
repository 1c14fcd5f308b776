#include "i18n/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lexivox::i18n {

QString messageLanguage(const QStringList &uiLanguages)
{
    // zh, zh-CN, zh-Hans-CN, zh_TW: every Chinese reads the simplified messages.
    const bool chinese = !uiLanguages.isEmpty() && (uiLanguages.first() == QLatin1String("zh") ||
                                                    uiLanguages.first().startsWith(QLatin1String("zh-")) ||
                                                    uiLanguages.first().startsWith(QLatin1String("zh_")));
    return chinese ? QStringLiteral("zh_CN") : QStringLiteral("en");
}

void installTranslations(QCoreApplication &application)
{
    installTranslations(application, messageLanguage(QLocale::system().uiLanguages()));
}

void installTranslations(QCoreApplication &application, const QString &language)
{
    // Ours are built into the executable (see CMakeLists.txt).
    auto *own = new QTranslator(&application);
    if (own->load(QStringLiteral(":/i18n/lexivox_%1.qm").arg(language)))
        QCoreApplication::installTranslator(own);
    if (language == QLatin1String("en"))
        return;
    auto *qt = new QTranslator(&application);
    if (qt->load(QStringLiteral("qtbase_%1").arg(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

} // namespace lexivox::i18n

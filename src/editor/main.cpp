#include "editor/EditorWindow.h"
#include "i18n/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lexivox-editor"));
    QApplication::setApplicationVersion(QStringLiteral(LEXIVOX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.lexivox.Editor"));
    lexivox::i18n::installTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("lexivox::editor", "Edits Lexivox word libraries and source folders."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QCoreApplication::translate("lexivox::editor", "a library folder or a source folder; none: a new library"),
        QStringLiteral("[LIBRARY_OR_SOURCE_FOLDER]"));
    parser.process(app);

    lexivox::editor::EditorDocument document = lexivox::editor::newDocument();
    QString problem;
    if (!parser.positionalArguments().isEmpty()) {
        auto opened = lexivox::editor::openFolder(parser.positionalArguments().constFirst());
        if (opened)
            document = std::move(opened).value();
        else
            problem = opened.error().message;
    }
    lexivox::editor::EditorWindow window(std::move(document));
    window.show();
    if (!problem.isEmpty()) {
        QTextStream(stderr) << problem << '\n';
        QMessageBox box(QMessageBox::Warning, window.windowTitle(),
                        QCoreApplication::translate("lexivox::editor", "The folder could not be opened."),
                        QMessageBox::Ok, &window);
        box.setInformativeText(problem);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }
    return app.exec();
}

#include "tools/LibraryTool.h"
#include "tools/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckSource.h"
#include "authoring/DatabaseTransfer.h"
#include "authoring/Export.h"
#include "authoring/Repair.h"
#include "authoring/Replacement.h"
#include "authoring/WordList.h"
#include "authoring/WordSheet.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "folder/InstanceLock.h"
#include "scrambler/LibraryFiles.h"
#include "tools/CommandLine.h"
#include "tools/LibraryBuilder.h"
#include "tools/ToolCommands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace lexivox::tools {

namespace {

// The learner's library folder `name` ($XDG_DATA_HOME/lexivox/libraries/NAME),
// or nothing for a name that is not one plain folder name.
std::optional<QString> installedLibraryFolder(const QString &name)
{
    const bool plain =
        !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/') &&
        !name.contains(u'\\') &&
        std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!plain || dataHome.isEmpty())
        return std::nullopt;
    return QDir(dataHome).filePath(QStringLiteral("lexivox/libraries/") + name);
}

int runBuild(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
             QTextStream &err)
{
    LibraryBuilder builder(arguments[0]);
    builder.setPassword(parser.isSet(QStringLiteral("password")) ? parser.value(QStringLiteral("password"))
                                                                 : kDefaultLibraryPassword);
    if (parser.isSet(QStringLiteral("encoding"))) {
        const QString name = parser.value(QStringLiteral("encoding"));
        const auto encoding = authoring::textEncodingFromName(name);
        if (!encoding)
            return usageError(err,
                              tr("unknown encoding %1; the encodings are %2").arg(name, authoring::textEncodingNames()),
                              &command);
        builder.setEncoding(encoding);
    }
    builder.setShrinkPictures(parser.isSet(QStringLiteral("shrink-pictures")));
    builder.setSpeakMissing(parser.isSet(QStringLiteral("speak-missing")));
    // At most 30 findings of a kind are shown: of a kind found a million times, a thousand are kept.
    builder.setKeptFindings(1000);
    // One line that keeps being rewritten, for a person watching; nothing for a pipe or a log.
    auto *terminal = qobject_cast<QFile *>(err.device());
    QString shownProgress;
    if (terminal && isatty(terminal->handle())) {
        builder.setProgress([&err, &shownProgress](const QString &what, int done, int total) {
            const QString text = QStringLiteral("lexivox-library: %1 %2/%3").arg(what).arg(done).arg(total);
            if (text == shownProgress)
                return;
            shownProgress = text;
            err << '\r' << text << "\x1b[K" << Qt::flush;
        });
    }
    QString library;
    if (parser.isSet(QStringLiteral("install"))) {
        const QString name = parser.value(QStringLiteral("install"));
        const auto folder = installedLibraryFolder(name);
        if (!folder)
            return usageError(err, tr("--install takes a plain folder name, not %1").arg(name), &command);
        if (!QDir().mkpath(QFileInfo(*folder).absolutePath()))
            return failed(err, tr("cannot create %1").arg(QDir::toNativeSeparators(QFileInfo(*folder).absolutePath())));
        library = *folder;
    } else {
        library = arguments[1];
    }
    const auto error = builder.build(library);
    if (!shownProgress.isEmpty())
        err << "\r\x1b[K" << Qt::flush;
    const BuildSummary &summary = builder.summary();
    for (const QString &finding : summary.report.lines())
        err << finding << '\n';
    for (const QString &line : summary.finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    out << tr("Built %1: %2, %3, %4, %5, %6")
               .arg(QDir::toNativeSeparators(library))
               .arg(tr("%n book(s)", nullptr, summary.books), tr("%n unit(s)", nullptr, summary.units),
                    tr("%n word(s)", nullptr, summary.words), tr("%n picture(s)", nullptr, summary.pictures),
                    tr("%n recording(s)", nullptr, summary.recordings))
        << '\n'
        << (parser.isSet(QStringLiteral("verbose")) ? summary.wordListDetails : summary.wordList) << '\n';
    for (const QString &converted : summary.converted)
        out << tr("converted %1").arg(converted) << '\n';
    if (!summary.spoken.isEmpty())
        out << tr("spoken by espeak-ng (%1): %2")
                   .arg(summary.spoken.size())
                   .arg(summary.spoken.join(QLatin1String(", ")))
            << '\n';
    return kExitOk;
}

int runCheck(const QCommandLineParser &parser, const QString &folder, const Command &command, QTextStream &out,
             QTextStream &err)
{
    if (!QFileInfo(folder).isDir())
        return failed(err, tr("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    authoring::CheckReport report;
    // A folder that an interrupted build or import left half replaced, or
    // without its database, is a library folder too.
    const authoring::ReplacementState replacement = authoring::inspectReplacement(folder);
    if (!scrambler::LibraryFiles(folder).findFile(layout::kDatabaseFileName).isEmpty() ||
        replacement.kind != authoring::ReplacementState::Kind::None || !replacement.earlierWork.isEmpty()) {
        out << tr("%1 is a library folder").arg(QDir::toNativeSeparators(folder)) << '\n';
        const Access access = accessFor(parser, folder);
        // A library's findings are shown in the order found, at most 30 of a
        // kind: of a kind found a million times, the first thousand are kept.
        report.keepAtMost(1000);
        authoring::checkLibraryFolder(folder, access.password, access.jet3CodePage, report);
    } else if (authoring::looksLikeSourceFolder(folder)) {
        out << tr("%1 is a source folder").arg(QDir::toNativeSeparators(folder)) << '\n';
        authoring::SourceOptions options;
        if (parser.isSet(QStringLiteral("encoding"))) {
            const QString name = parser.value(QStringLiteral("encoding"));
            options.encoding = authoring::textEncodingFromName(name);
            if (!options.encoding)
                return usageError(
                    err, tr("unknown encoding %1; the encodings are %2").arg(name, authoring::textEncodingNames()),
                    &command);
        }
        const authoring::SourceAnalysis analysis = authoring::analyseSource(folder, options);
        report = analysis.report;
        const QString &wordList =
            parser.isSet(QStringLiteral("verbose")) ? analysis.wordListDetails : analysis.wordList;
        if (!wordList.isEmpty())
            out << wordList << '\n';
    } else {
        return failed(
            err, tr("%1 is neither a library folder (no %2) nor a source folder (no %3)")
                     .arg(QDir::toNativeSeparators(folder), layout::kDatabaseFileName, authoring::kWordListFileName));
    }
    for (const QString &line : report.lines())
        out << line << '\n';
    out << report.summary() << '\n';
    return report.hasErrors() || report.hasWarnings() ? kExitFailed : kExitOk;
}

int runRepair(const QString &folder, QTextStream &out, QTextStream &err)
{
    QStringList changed;
    QStringList finished;
    const auto error = authoring::repairLibrary(folder, &changed, &finished);
    for (const QString &line : finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    if (changed.isEmpty() && finished.isEmpty())
        out << tr("Nothing to repair: every file of %1 is scrambled").arg(QDir::toNativeSeparators(folder)) << '\n';
    for (const QString &file : changed)
        out << tr("scrambled %1").arg(file) << '\n';
    return kExitOk;
}

// Returns nothing when the option is absent and leaves `wrong` alone. For a bad value it fills
// `wrong` but still returns a number, so callers must test `wrong` before they use the result.
// Several calls may share one `wrong`: it stays empty only if all were good, and after two bad
// values it holds the later message.
std::optional<int> numberOption(const QCommandLineParser &parser, const QString &name, QString *wrong)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    // "3" passes. "0" is a number but below 1, and "x" is none: toInt() then gives 0 and clears
    // `ok`. Both end with a message.
    if (!ok || value < 1)
        *wrong = tr("--%1 needs a number from 1 on, not %2").arg(name, parser.value(name));
    return value;
}

int runSheet(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
             QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::SheetOptions options;
    QString wrong;
    options.book = numberOption(parser, QStringLiteral("book"), &wrong).value_or(0);
    options.unit = numberOption(parser, QStringLiteral("unit"), &wrong).value_or(0);
    if (wrong.isEmpty() && options.unit && !options.book)
        wrong = tr("--unit needs --book");
    if (!wrong.isEmpty())
        return usageError(err, wrong, &command);
    authoring::CheckReport report;
    const Result<int> pages =
        authoring::writeLibrarySheet(arguments[0], access.password, access.jet3CodePage, options, arguments[1], report);
    for (const QString &line : report.lines())
        err << line << '\n';
    if (!pages)
        return failed(err, pages.error().message);
    out << tr("wrote %1: %2 pages").arg(QDir::toNativeSeparators(arguments[1])).arg(pages.value()) << '\n';
    return kExitOk;
}

int runExport(const QCommandLineParser &parser, const QStringList &arguments, const Command &command, QTextStream &out,
              QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::ExportOptions options;
    options.password = access.password;
    options.jet3CodePage = access.jet3CodePage;
    QString wrong;
    options.book = numberOption(parser, QStringLiteral("book"), &wrong);
    options.unit = numberOption(parser, QStringLiteral("unit"), &wrong);
    options.fromUnit = numberOption(parser, QStringLiteral("from-unit"), &wrong);
    if (wrong.isEmpty() && (options.unit || options.fromUnit) && !options.book)
        wrong = tr("--unit and --from-unit need --book");
    if (wrong.isEmpty() && options.unit && options.fromUnit)
        wrong = tr("--unit and --from-unit exclude each other");
    if (!wrong.isEmpty())
        return usageError(err, wrong, &command);

    authoring::ExportSummary summary;
    const auto error = authoring::exportLibrary(arguments[0], arguments[1], options, &summary);
    for (const QString &line : summary.report.lines())
        err << line << '\n';
    if (error && error->kind == ToolErrorKind::BadArgument)
        return usageError(err, error->message, &command);
    if (error)
        return failed(err, error->message);
    out << tr("Exported %1 into %2: %3, %4, %5, %6, %7")
               .arg(QDir::toNativeSeparators(arguments[0]), QDir::toNativeSeparators(arguments[1]))
               .arg(tr("%n book(s)", nullptr, summary.books), tr("%n unit(s)", nullptr, summary.units),
                    tr("%n word(s)", nullptr, summary.words), tr("%n picture(s)", nullptr, summary.pictures),
                    tr("%n recording(s)", nullptr, summary.recordings))
        << '\n';
    return kExitOk;
}

int runImportDatabase(const QCommandLineParser &parser, const QStringList &arguments, QTextStream &out,
                      QTextStream &err)
{
    const Access access = accessFor(parser, arguments[0]);
    authoring::CheckReport report;
    QStringList changed;
    QStringList finished;
    const auto error = authoring::importDatabase(arguments[0], arguments[1], access.password, access.jet3CodePage,
                                                 report, &changed, &finished);
    for (const QString &line : report.lines())
        err << line << '\n';
    for (const QString &line : finished)
        out << line << '\n';
    if (error)
        return failed(err, error->message);
    for (const QString &file : changed)
        out << tr("wrote %1").arg(file) << '\n';
    return kExitOk;
}

// export-database LIBRARY_DIR FILE
int runExportDatabase(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (auto error = authoring::exportDatabase(arguments[0], arguments[1]))
        return failed(err, error->message);
    out << tr("wrote %1").arg(QDir::toNativeSeparators(arguments[1])) << '\n';
    return kExitOk;
}

// Runs `command` on its positional `arguments`.
int runCommand(const Command &command, const QCommandLineParser &parser, const QStringList &arguments, QTextStream &out,
               QTextStream &err)
{
    const QLatin1String name(command.name);
    // Half of two libraries is neither read nor written; check says what is
    // there, and build, repair and import-database finish it.
    const bool readsLibrary =
        name == QLatin1String("export") || name == QLatin1String("export-database") || name == QLatin1String("sheet");
    if (readsLibrary && layout::replacementUnfinished(arguments[0]))
        return failed(err, tr("this library is being replaced; run lexivox-library repair"));
    if (name == QLatin1String("build"))
        return runBuild(parser, arguments, command, out, err);
    if (name == QLatin1String("check"))
        return runCheck(parser, arguments[0], command, out, err);
    if (name == QLatin1String("repair"))
        return runRepair(arguments[0], out, err);
    if (name == QLatin1String("export"))
        return runExport(parser, arguments, command, out, err);
    if (name == QLatin1String("export-database"))
        return runExportDatabase(arguments, out, err);
    if (name == QLatin1String("sheet"))
        return runSheet(parser, arguments, command, out, err);
    if (name == QLatin1String("import-database"))
        return runImportDatabase(parser, arguments, out, err);
    return runTableCommand(parser, arguments, command, out, err);
}

// Where a library folder cannot be locked, stderr says what stands in.
void sayLockFallbacks(QTextStream &err)
{
    folder::InstanceLock::setFallbackNotice([&err](const folder::InstanceLock &lock) {
        const QString why = lock.fallbackReason();
        if (lock.kind() == folder::InstanceLock::Kind::LockFile)
            err << "lexivox-library: "
                << tr("the library folder cannot be locked (%1): the lock is taken on its file %2 instead")
                       .arg(why, folder::kFolderLockFileName)
                << '\n';
        else if (lock.kind() == folder::InstanceLock::Kind::RuntimeFile)
            err << "lexivox-library: "
                << tr("the library folder cannot be locked (%1): the lock file %2 holds only for this user on this "
                      "machine")
                       .arg(why, QDir::toNativeSeparators(lock.lockFilePath()))
                << '\n';
    });
}

// A command line that starts with an option: --help, --version.
int runWithoutCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("show the help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, tr("show the version"));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QStringList{QStringLiteral("lexivox-library")} + arguments))
        return usageError(err, parser.errorText());
    if (parser.isSet(version)) {
        out << "lexivox-library " << QStringLiteral(LEXIVOX_VERSION) << '\n'
            << tr("Licence: GPL-3.0-or-later (the GNU General Public License, version 3 or later); there is no "
                  "warranty.")
            << '\n';
        return kExitOk;
    }
    if (parser.isSet(help)) {
        out << generalHelp();
        return kExitOk;
    }
    return usageError(err, tr("no command given"));
}

} // namespace

int runLibraryTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    sayLockFallbacks(err);
    const auto noNotice = qScopeGuard([] { folder::InstanceLock::setFallbackNotice({}); });
    if (arguments.isEmpty())
        return usageError(err, tr("no command given"));
    const QString first = arguments.first();
    if (first.startsWith(u'-'))
        return runWithoutCommand(arguments, out, err);
    const Command *command = findCommand(first);
    if (!command)
        return usageError(err, tr("unknown command %1").arg(first));
    return runCommandLine(*command, arguments.mid(1), out, err,
                          [&](const QCommandLineParser &parser, const QStringList &positional) {
                              return runCommand(*command, parser, positional, out, err);
                          });
}

} // namespace lexivox::tools

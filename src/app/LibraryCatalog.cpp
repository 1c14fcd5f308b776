#include "app/LibraryCatalog.h"

#include "app/LibraryLocation.h"
#include "app/Translate.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "folder/LibraryFolder.h"
#include "folder/SettingsFile.h"
#include "jet/JetDatabase.h"
#include "jet/SourceParser.h"
#include "library/LibrarySchema.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <dirent.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <thread>

namespace lexivox::app {

namespace {

// The names in `folder` as the folder itself lists them: nothing below is
// looked at, so a medium mounted there that does not answer holds nobody up.
QStringList namesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QString columnText(const jet::TableData &data, const std::vector<QVariant> &row, const QString &column)
{
    for (size_t i = 0; i < data.columns.size() && i < row.size(); ++i) {
        if (jet::sameNameIgnoringAsciiCase(data.columns[i].name, column))
            return row[i].toString();
    }
    return {};
}

CatalogEntry unusable(CatalogEntry entry, const QString &problem)
{
    entry.state = CatalogEntry::State::Unusable;
    entry.problem = problem;
    return entry;
}

QString problemOf(const Error &error)
{
    const QString notReadable = lexivox::tr("it is not a library this program can read");
    const auto kind = error.kind.fileKind();
    if (!kind)
        return notReadable;
    switch (*kind) {
    case ErrorKind::WrongPassword:
        return lexivox::tr("its password is not the one in lexivox.ini");
    case ErrorKind::NotJetFile:
        return lexivox::tr("its database is damaged");
    case ErrorKind::MissingFile:
    case ErrorKind::Unreadable:
        return lexivox::tr("its database cannot be read");
    case ErrorKind::BadConnectionString:
    case ErrorKind::MalformedSource:
    case ErrorKind::NoSuchTable:
    case ErrorKind::NoSuchColumn:
    case ErrorKind::NotOpen:
    case ErrorKind::BadData:
    case ErrorKind::FlipFailed:
    case ErrorKind::InvalidValue:
    case ErrorKind::WriteFailed:
        return notReadable;
    }
    return notReadable;
}

std::vector<CatalogEntry> readMedium(const QString &medium, const QString &settingsFolder)
{
    std::vector<CatalogEntry> found;
    for (const QString &folder : librariesOnMedium(medium))
        found.push_back(describeLibrary(folder, CatalogEntry::Origin::Removable, settingsFolder));
    return found;
}

} // namespace

CatalogPlaces catalogPlaces(const QString &programFolder)
{
    CatalogPlaces places;
    places.userLibrary = userLibraryFolder();
    if (!places.userLibrary.isEmpty())
        places.userLibraries = QFileInfo(places.userLibrary).absolutePath() + QStringLiteral("/libraries");
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty() || user.contains(QLatin1Char('/')))
        user = QDir::home().dirName();
    if (!user.isEmpty()) {
        places.mediaFolders << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    }
    places.demo = demoLibraryFolder(programFolder);
    places.settingsFolder = programDataFolder(programFolder);
    return places;
}

CatalogEntry describeLibrary(const QString &folder, CatalogEntry::Origin origin, const QString &settingsFolder)
{
    CatalogEntry entry;
    entry.folder = QDir::cleanPath(folder);
    entry.origin = origin;
    const scrambler::LibraryFiles files(entry.folder);
    if (!files.folder())
        return unusable(entry, lexivox::tr("the folder cannot be opened"));
    // Half old, half new: listed to be reported, and not read.
    if (files.folder()->look(layout::kReplacementRecord).type != folder::EntryType::None)
        return unusable(entry, lexivox::tr("this library is being replaced; run lexivox-library repair"));
    const QString databasePath = files.findFile(layout::kDatabaseFileName);
    if (databasePath.isEmpty())
        return unusable(entry, lexivox::tr("its database cannot be read"));
    Result<QByteArray> bytes = files.readFile(databasePath, true);
    if (!bytes)
        return unusable(entry, problemOf(bytes.error()));
    const folder::LibrarySettings settings = folder::readLibrarySettings(*files.folder(), settingsFolder);
    const auto database = jet::JetDatabase::openInMemory(bytes.value(), databasePath,
                                                         settings.password.value_or(QString()), settings.jet3CodePage);
    if (!database)
        return unusable(entry, problemOf(database.error()));
    const jet::JetDatabase &db = *database.value();

    const auto feature = db.read(jet::parseSource(library::schema::kFeatureTable));
    const auto books = db.read(jet::parseSource(library::schema::kBookTable));
    if (!feature)
        return unusable(entry, problemOf(feature.error()));
    if (!books)
        return unusable(entry, problemOf(books.error()));
    if (feature.value().rows.empty())
        return unusable(entry, lexivox::tr("it is not a library this program can read"));
    const std::vector<QVariant> &featureRow = feature.value().rows.front();
    entry.caption = columnText(feature.value(), featureRow, library::schema::kFeatureCaption);
    bool numeric = false;
    const qint64 bookCount = columnText(feature.value(), featureRow, library::schema::kBookNum).toLongLong(&numeric);
    if (!numeric || bookCount < 1 || size_t(bookCount) > books.value().rows.size())
        return unusable(entry, lexivox::tr("it is not a library this program can read"));
    for (qint64 i = 0; i < bookCount; ++i) {
        const QString table = columnText(books.value(), books.value().rows[size_t(i)], library::schema::kBookFeature);
        const auto rows = db.definedRowCount(table);
        if (!rows)
            return unusable(entry, problemOf(rows.error()));
        entry.words += rows.value();
    }
    return entry;
}

QStringList librariesOnMedium(const QString &medium)
{
    QStringList found;
    if (holdsLibrary(medium))
        found << QDir::cleanPath(medium);
    const QDir root(medium);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString folder = root.filePath(name);
        if (holdsLibrary(folder))
            found << QDir::cleanPath(folder);
    }
    return found;
}

// One slot per place, in the order shown: filled by its thread when it answers.
struct LibraryCatalog::Shared
{
    struct Slot
    {
        QString medium; // empty for a place without a time limit
        std::optional<std::vector<CatalogEntry>> found;
    };
    mutable std::mutex mutex;
    std::vector<Slot> placeSlots;
    QDeadlineTimer mediumDeadline;
    bool started = false;
};

LibraryCatalog::LibraryCatalog(CatalogPlaces places, std::chrono::milliseconds mediumLimit)
    : m_places(std::move(places)), m_limit(mediumLimit), m_shared(std::make_shared<Shared>())
{
    const QString settings = m_places.settingsFolder;
    m_mediumReader = [settings](const QString &medium) { return readMedium(medium, settings); };
}

// Waits for every place's thread, a medium that has not answered too: the
// program keeps its catalog until its run is over, so that only its end waits
// for such a medium, never its window.
LibraryCatalog::~LibraryCatalog() = default;

void LibraryCatalog::setMediumReader(std::function<std::vector<CatalogEntry>(const QString &)> reader)
{
    m_mediumReader = std::move(reader);
}

void LibraryCatalog::start()
{
    const std::shared_ptr<Shared> shared = m_shared;
    const QString settings = m_places.settingsFolder;
    using Reader = std::function<std::vector<CatalogEntry>()>;
    std::vector<std::pair<QString, Reader>> places;

    // The learner's own: the library folder first, then those in libraries/ by name.
    const CatalogPlaces own = m_places;
    places.emplace_back(QString(), [own, settings] {
        std::vector<CatalogEntry> found;
        if (!own.userLibrary.isEmpty() && holdsLibrary(own.userLibrary))
            found.push_back(describeLibrary(own.userLibrary, CatalogEntry::Origin::Own, settings));
        if (!own.userLibraries.isEmpty()) {
            const QDir libraries(own.userLibraries);
            for (const QString &name : libraries.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                if (holdsLibrary(libraries.filePath(name)))
                    found.push_back(describeLibrary(libraries.filePath(name), CatalogEntry::Origin::Own, settings));
            }
        }
        return found;
    });
    for (const QString &mediaFolder : m_places.mediaFolders) {
        for (const QString &name : namesIn(mediaFolder)) {
            const QString medium = QDir(mediaFolder).filePath(name);
            const auto reader = m_mediumReader;
            places.emplace_back(medium, [reader, medium] { return reader(medium); });
        }
    }
    const QString demo = m_places.demo;
    places.emplace_back(QString(), [demo, settings] {
        std::vector<CatalogEntry> found;
        if (!demo.isEmpty() && holdsLibrary(demo))
            found.push_back(describeLibrary(demo, CatalogEntry::Origin::Demo, settings));
        return found;
    });

    // A catalog started again first lets the threads of the last start end.
    m_readers.clear();
    {
        const std::lock_guard lock(shared->mutex);
        shared->placeSlots.clear();
        for (const auto &[medium, reader] : places)
            shared->placeSlots.push_back({medium, std::nullopt});
        shared->mediumDeadline = QDeadlineTimer(m_limit);
        shared->started = true;
    }
    for (size_t i = 0; i < places.size(); ++i) {
        m_readers.emplace_back([shared, i, reader = places[i].second] {
            std::vector<CatalogEntry> found = reader();
            const std::lock_guard lock(shared->mutex);
            // Too late for a medium already listed as not answering.
            if (shared->placeSlots[i].medium.isEmpty() || !shared->mediumDeadline.hasExpired())
                shared->placeSlots[i].found = std::move(found);
        });
    }
}

bool LibraryCatalog::finished() const
{
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->started)
        return false;
    const bool late = m_shared->mediumDeadline.hasExpired();
    for (const Shared::Slot &slot : m_shared->placeSlots) {
        if (!slot.found && (slot.medium.isEmpty() || !late))
            return false;
    }
    return true;
}

std::vector<CatalogEntry> LibraryCatalog::entries() const
{
    const std::lock_guard lock(m_shared->mutex);
    std::vector<CatalogEntry> all;
    const bool late = m_shared->mediumDeadline.hasExpired();
    for (const Shared::Slot &slot : m_shared->placeSlots) {
        if (slot.found) {
            all.insert(all.end(), slot.found->begin(), slot.found->end());
        } else if (!slot.medium.isEmpty() && late) {
            CatalogEntry silent;
            silent.folder = slot.medium;
            silent.origin = CatalogEntry::Origin::Removable;
            silent.state = CatalogEntry::State::NotAnswering;
            silent.problem = lexivox::tr("the medium did not answer within %1 seconds")
                                 .arg(std::chrono::duration<double>(m_limit).count());
            all.push_back(std::move(silent));
        }
    }
    return all;
}

bool LibraryCatalog::onlyUserLibrary() const
{
    if (!finished() || m_places.userLibrary.isEmpty())
        return false;
    const QString mine = QDir::cleanPath(m_places.userLibrary);
    int others = 0;
    bool userLibrary = false;
    for (const CatalogEntry &entry : entries()) {
        if (entry.origin == CatalogEntry::Origin::Demo || entry.state == CatalogEntry::State::NotAnswering)
            continue;
        if (entry.folder == mine)
            userLibrary = true;
        else
            ++others;
    }
    return userLibrary && others == 0;
}

void LibraryCatalog::waitUntilFinished() const
{
    while (!finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace lexivox::app

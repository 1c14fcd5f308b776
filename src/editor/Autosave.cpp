#include "editor/Autosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivox::editor {

namespace {

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("lexivox-editor"));
}

// A folder's key: its device and inode; empty when it cannot be known.
QString identityOf(const QString &folder)
{
    struct stat info{};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1-%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

// Locks the file at `path` for this editor alone; -1 when another holds it
// or it cannot be made (`held` tells which).
int lockFile(const QString &path, bool *held)
{
    *held = false;
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *held = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        // The holder before removes the file as it lets go: a lock taken on
        // the file it removed holds nothing, and is taken again on the new one.
        struct stat locked{};
        struct stat named{};
        if (::fstat(fd, &locked) == 0 && ::stat(name.constData(), &named) == 0 && locked.st_ino == named.st_ino &&
            locked.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// Enough places for the new libraries of every editor a teacher runs at once.
constexpr int kNewLibraryPlaces = 64;

} // namespace

QString autosavePath(const EditorDocument &document)
{
    const QString identity = identityOf(document.folder);
    return QDir(stateFolder()).filePath((identity.isEmpty() ? QStringLiteral("new-0") : identity) +
                                        QStringLiteral(".json"));
}

EditClaim::EditClaim(const EditorDocument &document)
{
    if (!QDir().mkpath(stateFolder()))
        return;
    const QString identity = identityOf(document.folder);
    if (identity.isEmpty() && !document.folder.isEmpty())
        return;
    const int places = identity.isEmpty() ? kNewLibraryPlaces : 1;
    bool held = false;
    for (int place = 0; place < places; ++place) {
        const QString key = identity.isEmpty() ? QStringLiteral("new-%1").arg(place) : identity;
        const QString lock = QDir(stateFolder()).filePath(key + QStringLiteral(".lock"));
        m_fd = lockFile(lock, &held);
        if (m_fd >= 0) {
            m_key = key;
            m_lockPath = lock;
            m_outcome = Outcome::Claimed;
            return;
        }
        if (!held)
            return;
    }
    m_outcome = Outcome::HeldElsewhere;
}

EditClaim::~EditClaim()
{
    if (m_fd < 0)
        return;
    QFile::remove(m_lockPath);
    ::close(m_fd);
}

QString EditClaim::keptEditsPath() const
{
    return m_key.isEmpty() ? QString() : QDir(stateFolder()).filePath(m_key + QStringLiteral(".json"));
}

bool writeAutosave(const QString &path, const EditorDocument &document)
{
    QJsonArray books;
    for (const EditorBook &book : document.books) {
        QJsonArray units;
        for (const EditorUnit &unit : book.units) {
            QJsonArray words;
            for (const EditorWord &word : unit.words)
                words.append(QJsonArray{word.english, word.chinese, word.origin});
            units.append(QJsonObject{{QStringLiteral("caption"), unit.caption},
                                     {QStringLiteral("number"), unit.number},
                                     {QStringLiteral("words"), words}});
        }
        books.append(QJsonObject{{QStringLiteral("name"), book.name},
                                 {QStringLiteral("number"), book.number},
                                 {QStringLiteral("units"), units}});
    }
    // A recording made or a picture pasted exists nowhere else: kept with the words.
    QJsonArray media;
    for (MediaKind kind : {MediaKind::Picture, MediaKind::Recording}) {
        for (const auto &[key, edit] : document.media.of(kind))
            media.append(QJsonObject{
                {QStringLiteral("picture"), kind == MediaKind::Picture},
                {QStringLiteral("english"), edit.english},
                {QStringLiteral("suffix"), edit.file.suffix},
                {QStringLiteral("bytes"), QString::fromLatin1(edit.file.bytes.toBase64())}});
    }
    const QJsonObject root{{QStringLiteral("folder"), document.folder},
                           {QStringLiteral("media"), media},
                           {QStringLiteral("caption"), document.settings.caption},
                           {QStringLiteral("lastBook"), document.settings.lastBook},
                           {QStringLiteral("lastUnit"), document.settings.lastUnit},
                           {QStringLiteral("books"), books}};
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return file.write(bytes) == bytes.size() && file.commit();
}

std::optional<KeptEdits> readAutosave(const QString &path, const EditorDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The same identity names another folder only once the first one is gone
    // (its inode taken again): the edits are those of a folder that is still
    // where they say, or of one that was moved here.
    const QString folder = root.value(QStringLiteral("folder")).toString();
    if (root.isEmpty() || (folder != document.folder && (folder.isEmpty() || QFileInfo::exists(folder))))
        return std::nullopt;
    KeptEdits kept;
    kept.written = QFileInfo(path).lastModified();
    kept.settings.caption = root.value(QStringLiteral("caption")).toString();
    kept.settings.lastBook = root.value(QStringLiteral("lastBook")).toInt(1);
    kept.settings.lastUnit = root.value(QStringLiteral("lastUnit")).toInt(1);
    const int lines = int(document.format.lines.size());
    for (const QJsonValue &bookValue : root.value(QStringLiteral("books")).toArray()) {
        const QJsonObject bookObject = bookValue.toObject();
        EditorBook book;
        book.name = bookObject.value(QStringLiteral("name")).toString();
        book.number = bookObject.value(QStringLiteral("number")).toString();
        for (const QJsonValue &unitValue : bookObject.value(QStringLiteral("units")).toArray()) {
            const QJsonObject unitObject = unitValue.toObject();
            EditorUnit unit;
            unit.caption = unitObject.value(QStringLiteral("caption")).toString();
            unit.number = unitObject.value(QStringLiteral("number")).toString();
            for (const QJsonValue &wordValue : unitObject.value(QStringLiteral("words")).toArray()) {
                const QJsonArray word = wordValue.toArray();
                const int origin = word.at(2).toInt(-1);
                // A line the word list no longer has is no origin.
                unit.words.push_back({word.at(0).toString(), word.at(1).toString(),
                                      origin >= 0 && origin < lines ? origin : -1});
            }
            book.units.push_back(std::move(unit));
        }
        kept.books.push_back(std::move(book));
    }
    for (const QJsonValue &value : root.value(QStringLiteral("media")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString english = entry.value(QStringLiteral("english")).toString();
        if (!canHaveMedia(english))
            continue;
        const MediaKind kind =
            entry.value(QStringLiteral("picture")).toBool() ? MediaKind::Picture : MediaKind::Recording;
        kept.media.of(kind)[mediaKey(english)] = {
            english,
            {QByteArray::fromBase64(entry.value(QStringLiteral("bytes")).toString().toLatin1()),
             entry.value(QStringLiteral("suffix")).toString()}};
    }
    if (kept.books.empty())
        return std::nullopt;
    return kept;
}

} // namespace lexivox::editor

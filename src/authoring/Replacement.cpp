#include "authoring/Replacement.h"
#include "authoring/Translate.h"

#include "authoring/MediaConvert.h"
#include "folder/LibraryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexivox::authoring {

namespace {

const QString kAside = QStringLiteral("old");
const QString kStaged = QStringLiteral("new");
const QByteArray kRecordHeader = "lexivox replacement 1";
const QByteArray kRecordEnd = "end";

QString workPath(const QString &library, const QString &name = {})
{
    const QString work = QDir(library).filePath(layout::kReplacementWorkFolder);
    return name.isEmpty() ? work : QDir(work).filePath(name);
}

// Whether anything stands at `path`, a link or a broken link too.
bool present(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// What an entry holds: its files and their bytes (a folder's files at any depth).
struct Tally
{
    qint64 files = 0;
    qint64 bytes = 0;
    bool operator==(const Tally &) const = default;
};

Tally tally(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {-1, -1};
    if (!S_ISDIR(st.st_mode))
        return {1, qint64(st.st_size)};
    Tally total;
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const Tally part = tally(QDir(path).filePath(name));
        if (part.files < 0)
            return part;
        total.files += part.files;
        total.bytes += part.bytes;
    }
    return total;
}

// A name directly in a folder, as the record may carry it.
bool plainName(const QString &name)
{
    if (name.isEmpty() || name == u'.' || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// One move of a replacement, both ends relative to the library folder.
// Exactly one end lies in the work folder: the target of an old entry set
// aside, the source of a new one coming in, which is what tells whether the
// move was made.
struct Move
{
    QString from;
    QString to;
    Tally incoming; // of a new entry, as it was staged

    bool comesIn() const { return from.startsWith(layout::kReplacementWorkFolder + u'/'); }
    // The entry's name in the library folder.
    QString libraryName() const { return comesIn() ? to : from; }
};

// Runs a rename that never replaces what stands at the target.
bool renameNoReplace(const QString &from, const QString &to, int *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
#endif
    // A file system without the flag: the lock keeps anyone else from the target meanwhile.
    if (present(to)) {
        *error = EEXIST;
        return false;
    }
    if (std::rename(source.constData(), target.constData()) == 0)
        return true;
    *error = errno;
    return false;
}

QByteArray recordText(const std::vector<Move> &moves)
{
    QByteArray text = kRecordHeader + '\n';
    for (const Move &move : moves)
        text += "move\t" + move.from.toUtf8() + '\t' + move.to.toUtf8() + '\t' +
                QByteArray::number(move.incoming.files) + '\t' + QByteArray::number(move.incoming.bytes) + '\n';
    return text + kRecordEnd + '\n';
}

// The moves a record names, or why it cannot be followed.
Result<std::vector<Move>> readRecord(const QString &library)
{
    const QString path = QDir(library).filePath(layout::kReplacementRecord);
    const auto unusable = [&path](const QString &why) {
        return Error{ErrorKind::BadData, tr("%1 cannot be followed: %2").arg(shown(path), why)};
    };
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return unusable(tr("it is not a file"));
    if (st.st_size > 64 * 1024)
        return unusable(tr("it is not a record this tool wrote"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unusable(file.errorString());
    QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kRecordHeader || !lines.last().isEmpty() ||
        lines[lines.size() - 2] != kRecordEnd)
        return unusable(tr("it is not a record this tool wrote"));
    std::vector<Move> moves;
    const QString workPrefix = layout::kReplacementWorkFolder + u'/';
    for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        bool filesOk = false;
        bool bytesOk = false;
        if (fields.size() != 5 || fields[0] != "move")
            return unusable(tr("it is not a record this tool wrote"));
        Move move{QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                  {fields[3].toLongLong(&filesOk), fields[4].toLongLong(&bytesOk)}};
        const QString inWork = move.comesIn() ? move.from : move.to;
        const QString outside = move.comesIn() ? move.to : move.from;
        const QString side = move.comesIn() ? kStaged : kAside;
        const bool shaped = filesOk && bytesOk && inWork.startsWith(workPrefix + side + u'/') &&
                            plainName(inWork.mid(workPrefix.size() + side.size() + 1)) && plainName(outside);
        if (!shaped)
            return unusable(tr("it is not a record this tool wrote"));
        moves.push_back(std::move(move));
    }
    return moves;
}

// Which entries stand in the library folder, as a run of moves changes them.
class Standing
{
public:
    explicit Standing(const QString &library) : m_library(library) {}
    bool at(const QString &relative) const
    {
        const auto known = m_changed.constFind(relative);
        return known != m_changed.cend() ? *known : present(QDir(m_library).filePath(relative));
    }
    // Makes the move (or, backward, its undoing) if it can be made.
    bool move(const QString &from, const QString &to)
    {
        if (!at(from) || at(to))
            return false;
        m_changed[from] = false;
        m_changed[to] = true;
        return true;
    }

private:
    QString m_library;
    QHash<QString, bool> m_changed;
};

// A new entry moved in has left the work folder for the library folder (gone
// from both, it was lost); an old one set aside stands in the work folder.
bool moveMade(const QString &library, const Move &move)
{
    const QDir folder(library);
    return move.comesIn() ? !present(folder.filePath(move.from)) && present(folder.filePath(move.to))
                          : present(folder.filePath(move.to));
}

struct Plan
{
    std::vector<Move> moves;
    int made = 0;
    bool forward = true;
};

// How an interrupted replacement is finished, or why it cannot be.
Result<Plan> planFinish(const QString &library)
{
    auto read = readRecord(library);
    if (!read)
        return read.error();
    Plan plan;
    plan.moves = std::move(read).value();
    const int count = int(plan.moves.size());
    while (plan.made < count && moveMade(library, plan.moves[std::size_t(plan.made)]))
        ++plan.made;
    for (int i = plan.made; i < count; ++i) {
        const Move &move = plan.moves[std::size_t(i)];
        if (!move.comesIn() && moveMade(library, move))
            return Error{ErrorKind::BadData,
                         tr("the files of %1 do not match the record of its replacement").arg(shown(library))};
    }
    // Forward: every move still to be made can be, and what comes in is whole.
    Standing ahead(library);
    bool forward = true;
    for (int i = plan.made; i < count && forward; ++i) {
        const Move &move = plan.moves[std::size_t(i)];
        forward = ahead.move(move.from, move.to) &&
                  (!move.comesIn() || tally(QDir(library).filePath(move.from)) == move.incoming);
    }
    if (forward)
        return plan;
    Standing back(library);
    for (int i = plan.made - 1; i >= 0; --i) {
        const Move &move = plan.moves[std::size_t(i)];
        if (!back.move(move.to, move.from))
            return Error{ErrorKind::BadData, tr("neither the new nor the previous library in %1 is whole")
                                                 .arg(shown(library))};
    }
    plan.forward = false;
    return plan;
}

Status syncFolders(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (!present(folder))
            continue;
        if (auto failed = syncFolderEntries(folder))
            return failed;
    }
    return std::nullopt;
}

// The record goes first, then the work folder with what it still holds.
Status endReplacement(const QString &library, bool durable)
{
    if (durable) {
        if (auto error = syncFolders({library, workPath(library, kAside), workPath(library, kStaged)}))
            return error;
    }
    const QString record = QDir(library).filePath(layout::kReplacementRecord);
    if (present(record)) {
        if (::unlink(QFile::encodeName(record).constData()) != 0)
            return Error{ErrorKind::WriteFailed, tr("cannot remove %1: %2").arg(shown(record), folder::systemErrorText(errno))};
        if (durable) {
            if (auto error = syncFolders({library}))
                return error;
        }
    }
    QDir(workPath(library)).removeRecursively();
    return std::nullopt;
}

// The work folders an earlier version's builds left beside the library
// folder: ".NAME-building-XXXXXX".
QStringList earlierWorkFolders(const QString &library)
{
    const QFileInfo info(library);
    const QRegularExpression form(QStringLiteral("^\\.%1-building-[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(info.fileName())));
    QStringList found;
    const QDir parent = info.absoluteDir();
    for (const QString &name : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (form.match(name).hasMatch())
            found.append(parent.filePath(name));
    }
    return found;
}

// An earlier version built the library in `work`/library and moved its
// entries into the library folder only after setting the old ones aside in
// `work`/replaced. Stopped among those moves, the library folder lacks some
// of the new entries: they are moved in, as that build would have. Stopped
// before, the library folder was never touched.
QStringList finishEarlierWork(const QString &library, const QString &work)
{
    QStringList moved;
    const QDir built(QDir(work).filePath(QStringLiteral("library")));
    if (QFileInfo(QDir(work).filePath(QStringLiteral("replaced"))).isDir() && built.exists()) {
        QStringList standing = QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot);
        for (QString &name : standing)
            name = name.toCaseFolded();
        for (const QString &name :
             built.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            int error = 0;
            if (!standing.contains(name.toCaseFolded()) &&
                renameNoReplace(built.filePath(name), QDir(library).filePath(name), &error))
                moved.append(name);
        }
    }
    return moved;
}

} // namespace

void replacementMoved(int movesMade)
{
    static const int stopAfter = qEnvironmentVariableIsSet("LEXIVOX_TEST_STOP_AFTER_MOVE")
                                     ? qEnvironmentVariableIntValue("LEXIVOX_TEST_STOP_AFTER_MOVE")
                                     : -1;
    if (movesMade == stopAfter)
        ::kill(::getpid(), SIGKILL);
}

ReplacementState inspectReplacement(const QString &libraryFolder)
{
    ReplacementState state;
    state.earlierWork = earlierWorkFolders(libraryFolder);
    if (layout::replacementUnfinished(libraryFolder)) {
        const auto plan = planFinish(libraryFolder);
        if (!plan) {
            state.kind = ReplacementState::Kind::Unusable;
            state.problem = plan.error().message;
            return state;
        }
        state.kind = ReplacementState::Kind::Interrupted;
        state.moves = int(plan.value().moves.size());
        state.movesDone = plan.value().made;
        state.forward = plan.value().forward;
    } else if (present(workPath(libraryFolder))) {
        state.kind = ReplacementState::Kind::WorkLeft;
    }
    return state;
}

Status finishReplacement(const QString &libraryFolder, QStringList *done)
{
    const QString library = QDir::cleanPath(QDir(libraryFolder).absolutePath());
    if (layout::replacementUnfinished(library)) {
        auto planned = planFinish(library);
        if (!planned)
            return Error{ToolErrorKind::Refused, tr("cannot finish the interrupted replacement of the library in %1: "
                                                "%2; nothing was changed")
                                                 .arg(shown(library), planned.error().message)};
        const Plan &plan = planned.value();
        const auto step = [&library](const QString &from, const QString &to) -> Status {
            int error = 0;
            if (renameNoReplace(QDir(library).filePath(from), QDir(library).filePath(to), &error))
                return std::nullopt;
            return Error{ErrorKind::WriteFailed,
                         tr("cannot move %1 to %2: %3").arg(shown(from), shown(to), folder::systemErrorText(error))};
        };
        if (plan.forward) {
            for (std::size_t i = std::size_t(plan.made); i < plan.moves.size(); ++i) {
                if (auto error = step(plan.moves[i].from, plan.moves[i].to))
                    return error;
            }
        } else {
            for (int i = plan.made - 1; i >= 0; --i) {
                if (auto error = step(plan.moves[std::size_t(i)].to, plan.moves[std::size_t(i)].from))
                    return error;
            }
        }
        if (auto error = endReplacement(library, true))
            return error;
        done->append(plan.forward
                         ? tr("finished the interrupted replacement of %1: the new library is in place")
                               .arg(shown(library))
                         : tr("undid the interrupted replacement of %1: the previous library is back")
                               .arg(shown(library)));
    } else if (present(workPath(library))) {
        if (!QDir(workPath(library)).removeRecursively())
            return Error{ErrorKind::WriteFailed, tr("cannot remove %1").arg(shown(workPath(library)))};
        done->append(tr("removed %1, left by an interrupted build or import").arg(shown(workPath(library))));
    }
    for (const QString &work : earlierWorkFolders(library)) {
        const QStringList moved = finishEarlierWork(library, work);
        if (!moved.isEmpty())
            done->append(tr("moved %1 into %2 from %3, as the interrupted build would have")
                             .arg(moved.join(QLatin1String(", ")), shown(library), shown(work)));
        if (!QDir(work).removeRecursively())
            return Error{ErrorKind::WriteFailed, tr("cannot remove %1").arg(shown(work))};
        done->append(tr("removed %1, left by an interrupted build").arg(shown(work)));
    }
    return std::nullopt;
}

LibraryReplacement::LibraryReplacement(QString libraryFolder, bool durable)
    : m_library(QDir::cleanPath(QDir(libraryFolder).absolutePath())), m_durable(durable)
{
}

LibraryReplacement::~LibraryReplacement()
{
    abandon();
}

Status LibraryReplacement::prepare()
{
    const QString work = workPath(m_library);
    if (present(work))
        QDir(work).removeRecursively();
    m_prepared = true;
    if (!QDir().mkpath(stagingFolder()) || !QDir().mkpath(asideFolder()))
        return Error{ErrorKind::WriteFailed, QCoreApplication::translate("lexivox::authoring", "cannot create %1").arg(shown(work))};
    return std::nullopt;
}

QString LibraryReplacement::stagingFolder() const
{
    return workPath(m_library, kStaged);
}

QString LibraryReplacement::asideFolder() const
{
    return workPath(m_library, kAside);
}

void LibraryReplacement::abandon()
{
    if (std::exchange(m_prepared, false))
        QDir(workPath(m_library)).removeRecursively();
}

Status LibraryReplacement::replace(const QStringList &replaced, const QStringList &staged)
{
    std::vector<Move> moves;
    const QString work = layout::kReplacementWorkFolder + u'/';
    for (const QString &name : replaced)
        moves.push_back({name, work + kAside + u'/' + name, {-1, -1}});
    for (const QString &name : staged)
        moves.push_back({work + kStaged + u'/' + name, name, tally(QDir(stagingFolder()).filePath(name))});

    // The record, whole and on the disk, under its name before the first move.
    const QString record = QDir(m_library).filePath(layout::kReplacementRecord);
    const QString written = workPath(m_library, QStringLiteral("record"));
    {
        QFile file(written);
        const QByteArray text = recordText(moves);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
            !file.flush() || (m_durable && ::fsync(file.handle()) != 0))
            return Error{ErrorKind::WriteFailed, QCoreApplication::translate("lexivox::authoring", "cannot write %1: %2").arg(shown(written), file.errorString())};
    }
    if (m_durable) {
        if (auto error = syncFolders({workPath(m_library), stagingFolder(), asideFolder()}))
            return error;
    }
    int error = 0;
    if (!renameNoReplace(written, record, &error))
        return Error{ErrorKind::WriteFailed, QCoreApplication::translate("lexivox::authoring", "cannot write %1: %2").arg(shown(record), folder::systemErrorText(error))};
    if (m_durable) {
        if (auto failed = syncFolders({m_library}))
            return failed;
    }
    replacementMoved(0);

    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move &move = moves[i];
        if (renameNoReplace(QDir(m_library).filePath(move.from), QDir(m_library).filePath(move.to), &error)) {
            replacementMoved(int(i + 1));
            continue;
        }
        const QString failure = move.comesIn()
                                    ? QCoreApplication::translate("lexivox::authoring", "cannot move %1 into %2: %3").arg(move.to, shown(m_library), folder::systemErrorText(error))
                                    : QCoreApplication::translate("lexivox::authoring", "cannot move %1 out of the way: %2")
                                          .arg(shown(QDir(m_library).filePath(move.from)), folder::systemErrorText(error));
        // Back to the old library, move by move.
        for (std::size_t j = i; j-- > 0;) {
            if (!renameNoReplace(QDir(m_library).filePath(moves[j].to), QDir(m_library).filePath(moves[j].from),
                                 &error)) {
                m_prepared = false; // the record stays for repair, and so does what it names
                return Error{ErrorKind::WriteFailed,
                             failure + u'\n' +
                                 QCoreApplication::translate("lexivox::authoring", "the library in %1 is half replaced; run lexivox-library repair")
                                     .arg(shown(m_library))};
            }
        }
        m_prepared = false;
        if (auto failed = endReplacement(m_library, m_durable))
            return failed;
        return Error{ErrorKind::WriteFailed, failure};
    }
    m_prepared = false;
    return endReplacement(m_library, m_durable);
}

} // namespace lexivox::authoring

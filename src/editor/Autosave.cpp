#include "editor/Autosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/stat.h>

namespace lexivox::editor {

namespace {

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("lexivox-editor"));
}

QString identityOf(const QString &folder)
{
    struct stat info{};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("new");
    return QStringLiteral("%1-%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

} // namespace

QString autosavePath(const EditorDocument &document)
{
    return QDir(stateFolder()).filePath(identityOf(document.folder) + QStringLiteral(".json"));
}

bool writeAutosave(const EditorDocument &document)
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
    const QJsonObject root{{QStringLiteral("folder"), document.folder},
                           {QStringLiteral("caption"), document.settings.caption},
                           {QStringLiteral("lastBook"), document.settings.lastBook},
                           {QStringLiteral("lastUnit"), document.settings.lastUnit},
                           {QStringLiteral("books"), books}};
    if (!QDir().mkpath(stateFolder()))
        return false;
    QSaveFile file(autosavePath(document));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return file.write(bytes) == bytes.size() && file.commit();
}

void removeAutosave(const EditorDocument &document)
{
    QFile::remove(autosavePath(document));
}

std::optional<KeptEdits> readAutosave(const EditorDocument &document)
{
    const QString path = autosavePath(document);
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
    if (kept.books.empty())
        return std::nullopt;
    return kept;
}

} // namespace lexivox::editor

#include "support/TestFiles.h"

#include "tools/LibraryBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace lexivox::testsupport {

namespace {

const QString kDemoFolder = QStringLiteral(LEXIVOX_SOURCE_DIR "/demo");

} // namespace

QString copyDemo(const QString &folder)
{
    const QString to = QDir(folder).filePath(QStringLiteral("demo"));
    QDirIterator it(kDemoFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(kDemoFolder).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
    return to;
}

QString buildDemo(const QString &folder)
{
    tools::LibraryBuilder builder(kDemoFolder);
    if (auto error = builder.build(folder))
        return error->message;
    return {};
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

QString makeTones(const QString &folder)
{
    const auto in = [&folder](const char *name) { return QDir(folder).filePath(QLatin1String(name)); };
    const QString tone = in("tone.wav");
    const std::pair<QString, QStringList> steps[] = {
        {QStringLiteral("sox"),
         {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"), QStringLiteral("1"),
          QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"), tone,
          QStringLiteral("synth"), QStringLiteral("1.0"), QStringLiteral("sine"), QStringLiteral("440")}},
        {QStringLiteral("sox"),
         {tone, QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("44100"),
          in("stereo.wav")}},
        {QStringLiteral("lame"), {QStringLiteral("--quiet"), in("stereo.wav"), in("tone.mp3")}},
        {QStringLiteral("flac"), {QStringLiteral("-s"), tone, QStringLiteral("-o"), in("tone.flac")}},
        {QStringLiteral("oggenc"), {QStringLiteral("-Q"), tone, QStringLiteral("-o"), in("tone.ogg")}},
    };
    for (const auto &[program, arguments] : steps) {
        if (QString failed = runTool(program, arguments); !failed.isEmpty())
            return failed;
    }
    return {};
}

QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    return image;
}

void useFreshStateFolder(const QString &folder)
{
    static int made = 0;
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("state-%1").arg(++made))));
}

} // namespace lexivox::testsupport

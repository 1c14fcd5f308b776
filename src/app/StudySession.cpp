#include "app/StudySession.h"

#include "app/Logging.h"
#include "audio/WaveAudioDevice.h"
#include "study_window/FormMain.h"
#include "study_window/WindowLayout.h"

#include <QMessageBox>
#include <QTimer>

namespace lexivox::app {

using study_window::FormMain;

LibraryOpening::LibraryOpening() : m_thread([this](std::stop_token stop) { run(stop); }) {}

LibraryOpening::~LibraryOpening()
{
    // A thread never given a library is stopped; one that opens finishes first.
    m_thread.request_stop();
    m_thread.join();
}

void LibraryOpening::run(std::stop_token stop)
{
    library::WordLibrary *library = nullptr;
    std::function<bool()> first;
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait(lock, stop, [this] { return m_given; }))
            return;
        library = m_library;
        first = std::move(m_first);
    }
    Status status;
    if (library && (!first || first()))
        status = StudySession::openLibrary(*library);
    {
        const std::lock_guard lock(m_mutex);
        m_status = std::move(status);
        m_done = true;
    }
    m_changed.notify_all();
}

void LibraryOpening::open(library::WordLibrary &library, std::function<bool()> first)
{
    {
        const std::lock_guard lock(m_mutex);
        Q_ASSERT(!m_given);
        m_library = &library;
        m_first = std::move(first);
        m_given = true;
    }
    m_changed.notify_all();
}

Status LibraryOpening::result()
{
    wait();
    const std::lock_guard lock(m_mutex);
    return m_status;
}

void LibraryOpening::wait()
{
    std::unique_lock lock(m_mutex);
    if (m_given)
        m_changed.wait(lock, [this] { return m_done; });
}

StudySession::StudySession(study_window::FormMain &window, QObject *parent)
    : QObject(parent), m_window(window), m_library(window.wordLibrary())
{
    // The learner's choices; changes made from code run their selection
    // directly in selectEntry().
    connect(&window, &FormMain::bookChosen, this, &StudySession::bookSelection);
    connect(&window, &FormMain::unitChosen, this, &StudySession::unitSelection);
    connect(&window, &FormMain::nextUnitClicked, this, &StudySession::nextUnit);
    connect(&window, &FormMain::prevUnitClicked, this, &StudySession::prevUnit);
    connect(&window, &FormMain::activated, this, &StudySession::onActivate);
    connect(&window, &FormMain::unloading, this, &StudySession::unload);
    connect(&window, &FormMain::libraryFailed, this, &StudySession::fail);
}

Status StudySession::load()
{
    audio::initAudioDevice(m_window.audioDevice());
    return finishLoad(openLibrary(m_library));
}

Status StudySession::load(LibraryOpening &opening)
{
    audio::initAudioDevice(m_window.audioDevice());
    return finishLoad(opening.result());
}

Status StudySession::finishLoad(Status error)
{
    if (error) {
        m_window.closeAudioDevice();
        // The box names both: why the library was refused and any file that
        // could not be put back afterwards.
        if (auto scrambleError = m_library.scrambleAll())
            error->message += QLatin1Char('\n') + scrambleError->message;
        m_unloaded = true;
    }
    return error;
}

Status StudySession::openLibrary(library::WordLibrary &library)
{
    auto error = library.openLibrary();
    if (!error)
        error = library.loadUnit(library.currentBook(), library.currentUnit());
    if (!error && library.currentUnit() != 1 && activateOpensFirstUnit(library))
        (void)library.loadUnit(library.currentBook(), 1);
    return error;
}

bool StudySession::activateOpensFirstUnit(const library::WordLibrary &library)
{
    return !library.book(library.currentBook()).BookName.isEmpty();
}

void StudySession::onActivate()
{
    if (stopped())
        return;
    m_window.setWindowTitle(kProgramName + QStringLiteral(" --- ") + m_library.featureCaption());
    fillBookList();
    fillUnitList();
    selectEntry(&FormMain::selectBook, m_library.currentBook() - 1, &StudySession::bookSelection);
    selectEntry(&FormMain::selectUnit, m_library.currentUnit() - 1, &StudySession::unitSelection);
    if (stopped())
        return;
    m_window.setImagewidth(study_window::kPictureAreaWidth);
    m_window.setImageheight(study_window::kPictureAreaHeight);
    m_library.setCurrentWord(1);
    showCurrentWord();
    qCDebug(lcApp, "studying book %d unit %d", m_library.currentBook(), m_library.currentUnit());
}

void StudySession::fillBookList()
{
    QStringList names;
    names.reserve(m_library.bookCount());
    for (int i = 1; i <= m_library.bookCount(); ++i)
        names.append(m_library.book(i).BookName);
    m_window.setBookNames(names);
}

void StudySession::fillUnitList()
{
    QStringList captions;
    captions.reserve(m_library.unitCount());
    for (int i = 1; i <= m_library.unitCount(); ++i)
        captions.append(m_library.unit(i).UnitCaption);
    m_window.setUnitCaptions(captions);
}

void StudySession::bookSelection()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    if (m_window.bookText().isEmpty() || m_window.bookIndex() < 0)
        return;
    m_library.setCurrentBook(static_cast<qint16>(m_window.bookIndex() + 1));
    m_library.setCurrentUnit(1);
    if (!loadCurrentUnit())
        return;
    fillUnitList();
    selectEntry(&FormMain::selectUnit, 0, &StudySession::unitSelection);
    showCurrentWord();
}

void StudySession::unitSelection()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    // Without a selected book the unit would be looked up in book 0.
    if (m_window.unitText().isEmpty() || m_window.bookIndex() < 0)
        return;
    m_library.setCurrentBook(static_cast<qint16>(m_window.bookIndex() + 1));
    m_library.setCurrentUnit(static_cast<qint16>(m_window.unitIndex() + 1));
    if (!loadCurrentUnit())
        return;
    showCurrentWord();
}

void StudySession::openSelectedUnit()
{
    if (stopped())
        return;
    if (m_window.unitText().isEmpty() || m_window.bookText().isEmpty())
        return;
    m_library.setCurrentUnit(static_cast<qint16>(m_window.unitIndex() + 1));
    if (!loadCurrentUnit())
        return;
    m_library.setCurrentWord(1);
}

void StudySession::nextUnit()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    const int shown = m_window.unitIndex() + 1;
    if (shown == m_library.unitCount()) {
        showNotice(&m_window, QStringLiteral("没有了"));
        return;
    }
    selectEntry(&FormMain::selectUnit, shown, &StudySession::unitSelection);
    openSelectedUnit();
}

void StudySession::prevUnit()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    const int shown = m_window.unitIndex() + 1;
    if (shown == 1) {
        showNotice(&m_window, QStringLiteral("已经是第一单元了"));
        return;
    }
    selectEntry(&FormMain::selectUnit, shown - 2, &StudySession::unitSelection);
    openSelectedUnit();
}

void StudySession::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A tick still queued behind the close must not make another word current
    // once the files are put back.
    m_window.stopTimers();
    m_window.closeAudioDevice();
    if (auto error = m_library.scrambleAll(); error && m_failure.isEmpty())
        m_failure = error->message;
}

void StudySession::settleAccess(folder::AccessMode mode)
{
    if (stopped() || m_library.accessMode() != folder::AccessMode::Pending)
        return;
    // The word's files are found again once the folders' indexes are
    // complete; a word shown from a spelling they do not give is shown again.
    const folder::WordMedia shown = m_library.currentMedia();
    if (auto error = m_library.settleAccess(mode)) {
        fail(error->message);
        return;
    }
    const bool shownOtherFile = m_library.wordCount() > 0 && m_library.currentMedia() != shown;
    if (shownOtherFile)
        showCurrentWord();
}

void StudySession::showNotice(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramName, text, QMessageBox::Ok, parent);
    box.exec();
}

void StudySession::showLibraryFailure(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, kProgramName, tr("The word library can't be used:\n\n%1").arg(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

void StudySession::selectEntry(bool (FormMain::*select)(int), int index, Selection selection)
{
    // An entry that does not exist can't be selected; the one already selected
    // runs nothing.
    if ((m_window.*select)(index))
        (this->*selection)();
}

bool StudySession::loadCurrentUnit()
{
    if (auto error = m_library.loadUnit(m_library.currentBook(), m_library.currentUnit())) {
        fail(error->message);
        return false;
    }
    return true;
}

void StudySession::showCurrentWord()
{
    if (!stopped())
        m_window.LoadWordPic();
}

void StudySession::fail(const QString &message)
{
    if (stopped())
        return;
    m_failure = message;
    // Nothing may step on while the learner reads the message.
    m_window.stopTimers();
    showLibraryFailure(&m_window, message);
    // The handler that met the failure unwinds first; then the window closes
    // and the unload puts every file back.
    QTimer::singleShot(0, &m_window, &QWidget::close);
}

} // namespace lexivox::app

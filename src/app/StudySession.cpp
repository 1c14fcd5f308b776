#include "app/StudySession.h"

#include "app/Logging.h"
#include "audio/WaveAudioDevice.h"
#include "study_window/FormMain.h"
#include "study_window/WindowLayout.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace lexivox::app {

LibraryOpening::LibraryOpening()
    : m_result(std::async(std::launch::async, [given = m_job.get_future()]() mutable -> Status {
          const Job job = given.get();
          if (!job.library || (job.first && !job.first()))
              return Status();
          return StudySession::openLibrary(*job.library);
      }))
{
}

LibraryOpening::~LibraryOpening()
{
    if (!m_given)
        m_job.set_value({});
    wait();
}

void LibraryOpening::open(library::WordLibrary &library, std::function<bool()> first)
{
    Q_ASSERT(!m_given);
    m_given = true;
    m_job.set_value({&library, std::move(first)});
}

std::future<Status> LibraryOpening::result()
{
    return std::move(m_result);
}

void LibraryOpening::wait()
{
    if (m_result.valid())
        m_result.wait();
}

StudySession::StudySession(study_window::FormMain &window, QObject *parent)
    : QObject(parent), m_window(window), m_library(window.wordLibrary())
{
    using study_window::FormMain;
    // activated() is the learner's choice of an entry (popup, arrow keys);
    // changes made from code run their selection directly in selectEntry().
    connect(window.ComboBook(), &QComboBox::activated, this, &StudySession::bookSelection);
    connect(window.ComboUnit(), &QComboBox::activated, this, &StudySession::unitSelection);
    connect(window.CommandNextUnit(), &QPushButton::clicked, this, &StudySession::nextUnit);
    connect(window.CommandPrevUnit(), &QPushButton::clicked, this, &StudySession::prevUnit);
    connect(&window, &FormMain::activated, this, &StudySession::onActivate);
    connect(&window, &FormMain::unloading, this, &StudySession::unload);
    connect(&window, &FormMain::libraryFailed, this, &StudySession::fail);
}

Status StudySession::load()
{
    return load(std::async(std::launch::deferred, [this] { return openLibrary(m_library); }));
}

Status StudySession::load(std::future<Status> opened)
{
    audio::initAudioDevice(m_window.audioDevice());
    auto error = opened.get();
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
    selectEntry(m_window.ComboBook(), m_library.currentBook() - 1, &StudySession::bookSelection);
    selectEntry(m_window.ComboUnit(), m_library.currentUnit() - 1, &StudySession::unitSelection);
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
    // Signals stay blocked: clear() and the first addItem() would otherwise
    // announce index changes, and the first item would be selected by itself.
    QComboBox *list = m_window.ComboBook();
    const QSignalBlocker blocker(list);
    list->clear();
    QStringList names;
    names.reserve(m_library.bookCount());
    for (int i = 1; i <= m_library.bookCount(); ++i)
        names.append(m_library.book(i).BookName);
    list->addItems(names);
    list->setCurrentIndex(-1);
}

void StudySession::fillUnitList()
{
    QComboBox *list = m_window.ComboUnit();
    const QSignalBlocker blocker(list);
    QStringList captions;
    captions.reserve(m_library.unitCount());
    for (int i = 1; i <= m_library.unitCount(); ++i)
        captions.append(m_library.unit(i).UnitCaption);
    // A list that holds these entries already (the first Activate fills it
    // for the book that its book selection then fills it for again) keeps
    // them; else one insertion for the whole list: a book may have thousands
    // of units.
    bool same = list->count() == captions.size();
    for (int i = 0; same && i < captions.size(); ++i)
        same = list->itemText(i) == captions.at(i);
    if (same) {
        list->setCurrentIndex(-1);
        list->clearEditText();
        return;
    }
    list->clear();
    list->addItems(captions);
    list->setCurrentIndex(-1);
}

void StudySession::bookSelection()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    QComboBox *books = m_window.ComboBook();
    if (books->currentText().isEmpty() || books->currentIndex() < 0)
        return;
    m_library.setCurrentBook(static_cast<qint16>(books->currentIndex() + 1));
    m_library.setCurrentUnit(1);
    if (!loadCurrentUnit())
        return;
    fillUnitList();
    selectEntry(m_window.ComboUnit(), 0, &StudySession::unitSelection);
    showCurrentWord();
}

void StudySession::unitSelection()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    QComboBox *units = m_window.ComboUnit();
    QComboBox *books = m_window.ComboBook();
    // Without a selected book the unit would be looked up in book 0.
    if (units->currentText().isEmpty() || books->currentIndex() < 0)
        return;
    m_library.setCurrentBook(static_cast<qint16>(books->currentIndex() + 1));
    m_library.setCurrentUnit(static_cast<qint16>(units->currentIndex() + 1));
    if (!loadCurrentUnit())
        return;
    showCurrentWord();
}

void StudySession::openSelectedUnit()
{
    if (stopped())
        return;
    QComboBox *units = m_window.ComboUnit();
    if (units->currentText().isEmpty() || m_window.ComboBook()->currentText().isEmpty())
        return;
    m_library.setCurrentUnit(static_cast<qint16>(units->currentIndex() + 1));
    if (!loadCurrentUnit())
        return;
    m_library.setCurrentWord(1);
}

void StudySession::nextUnit()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    const int shown = m_window.ComboUnit()->currentIndex() + 1;
    if (shown == m_library.unitCount()) {
        showNotice(&m_window, QStringLiteral("没有了"));
        return;
    }
    selectEntry(m_window.ComboUnit(), shown, &StudySession::unitSelection);
    openSelectedUnit();
}

void StudySession::prevUnit()
{
    if (stopped())
        return;
    m_window.closeAudioDevice();
    const int shown = m_window.ComboUnit()->currentIndex() + 1;
    if (shown == 1) {
        showNotice(&m_window, QStringLiteral("已经是第一单元了"));
        return;
    }
    selectEntry(m_window.ComboUnit(), shown - 2, &StudySession::unitSelection);
    openSelectedUnit();
}

void StudySession::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A tick still queued behind the close must not make another word current
    // once the files are put back.
    m_window.Timer1()->stop();
    m_window.Timer2()->stop();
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

void StudySession::selectEntry(QComboBox *list, int index, Selection selection)
{
    // An entry that does not exist can't be selected; the one already selected
    // runs nothing.
    if (index < 0 || index >= list->count() || index == list->currentIndex())
        return;
    {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(index);
    }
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
    m_window.Timer1()->stop();
    m_window.Timer2()->stop();
    showLibraryFailure(&m_window, message);
    // The handler that met the failure unwinds first; then the window closes
    // and the unload puts every file back.
    QTimer::singleShot(0, &m_window, &QWidget::close);
}

} // namespace lexivox::app

#pragma once

#include "folder/LibraryAccess.h"
#include "library/WordLibrary.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lexivox::study_window {
class FormMain;
}

namespace lexivox::app {

inline const QString kProgramName = QStringLiteral("Lexivox");

// StudySession::openLibrary() on a thread of its own, started before the
// library exists and given it once it does (a thread started while other
// threads load fonts and plugins may wait for them to start running). From
// open() on, nothing else may reach the library until result() has been
// waited for. One that is never given a library ends its thread unused; its
// destructor stops and joins the thread in any case.
class LibraryOpening
{
public:
    LibraryOpening();
    ~LibraryOpening();
    LibraryOpening(const LibraryOpening &) = delete;
    LibraryOpening &operator=(const LibraryOpening &) = delete;

    // `first`, if given, runs on the thread before the library is opened;
    // when it returns false the library is not opened (and result() says
    // nothing went wrong).
    void open(library::WordLibrary &library, std::function<bool()> first = {});
    // Waits for the opening and gives what openLibrary() returned, as often
    // as it is asked; nothing when no library was given.
    Status result();
    // Waits for the opening, if one was given.
    void wait();

private:
    void run(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    library::WordLibrary *m_library = nullptr;
    std::function<bool()> m_first;
    bool m_given = false;
    bool m_done = false;
    Status m_status;
    // Last: started when everything it uses exists, joined before it goes.
    std::jthread m_thread;
};

// The program around the study window: its load, its Activate handling, the
// book and unit lists with the two unit buttons, and its unload.
class StudySession : public QObject
{
    Q_OBJECT

public:
    explicit StudySession(study_window::FormMain &window, QObject *parent = nullptr);

    // Sets up the device, opens the library and loads its starting unit. On a
    // failure the device is closed and every file is scrambled again; the
    // caller shows the error and ends the program.
    Status load();
    // The same, with the library's part (openLibrary()) done already or on
    // its way on a thread of its own; waits for it.
    Status load(LibraryOpening &opening);
    // The library's part of the load, which reaches nothing of the window:
    // opens the library, loads its starting unit, and reads ahead the unit
    // the first Activate goes on to (unit 1 of the last book), so that the
    // Activate finds it loaded. Runs on any thread while nothing else reaches
    // the library. Only the opening and the starting unit can fail it: a
    // unit read ahead that fails is read again by the Activate, which says why.
    static Status openLibrary(library::WordLibrary &library);

    void onActivate();
    void fillBookList();
    void fillUnitList();
    void bookSelection();
    void unitSelection();
    void openSelectedUnit();
    void nextUnit();
    void prevUnit();
    // Runs once, when the window closes: closes the device and scrambles the
    // current word's media and the database file.
    void unload();
    // The library's mode, decided while it was used as Pending: settles it
    // (see WordLibrary::settleAccess) without changing what the window shows,
    // unless the word shown was reached by a spelling the finished index does
    // not give: then the word is shown again. Nothing once stopped.
    void settleAccess(folder::AccessMode mode);

    // A library failure after the load ended the run, or the unload could not
    // put a file back; the message says what and where.
    bool failed() const { return !m_failure.isEmpty(); }
    // Unloaded, or failed: the library is touched no more.
    bool stopped() const { return m_unloaded || failed(); }
    const QString &failureMessage() const { return m_failure; }

    // The message box of the two unit buttons: the text alone, OK, no icon.
    static void showNotice(QWidget *parent, const QString &text);
    // The one message of a library that can't be used: what is wrong and where.
    static void showLibraryFailure(QWidget *parent, const QString &message);

private:
    using Selection = void (StudySession::*)();
    // The book the first Activate selects goes on to its unit 1 (see
    // bookSelection): a book with a name.
    static bool activateOpensFirstUnit(const library::WordLibrary &library);
    Status finishLoad(Status error);
    void selectEntry(bool (study_window::FormMain::*select)(int), int index, Selection selection);
    bool loadCurrentUnit();
    void showCurrentWord();
    void fail(const QString &message);

    study_window::FormMain &m_window;
    library::WordLibrary &m_library;
    bool m_unloaded = false;
    QString m_failure;
};

} // namespace lexivox::app

#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lexivox::app {

// The places a run without a library beside the program looks in, in the
// order the learner sees them.
struct CatalogPlaces
{
    QString userLibrary;      // $XDG_DATA_HOME/lexivox/library
    QString userLibraries;    // $XDG_DATA_HOME/lexivox/libraries: each folder in it
    QStringList mediaFolders; // /media/$USER, /run/media/$USER: each medium mounted there
    QString demo;             // the installed demo library, or empty
    QString settingsFolder;   // where the default lexivox.ini is (the password)
};
CatalogPlaces catalogPlaces(const QString &programFolder);

// One library as the picker lists it.
struct CatalogEntry
{
    enum class Origin
    {
        Own,       // the learner's own folders
        Removable, // a mounted medium
        Demo,
    };
    enum class State
    {
        Ready,        // caption and word count read
        Unusable,     // the database could not be read; `problem` says why
        NotAnswering, // a medium that did not answer in time (`folder` is the medium)
    };
    QString folder;
    Origin origin = Origin::Own;
    State state = State::Ready;
    QString caption; // FeatureTable's caption, as the window's title shows it
    qint64 words = 0;
    QString problem; // in the learner's language
};

// Reads a library's caption and word count without writing anything: the
// database is read in memory and made clear there, with the password (and
// code page) the program would use for it. The count is what the word tables'
// definitions say.
CatalogEntry describeLibrary(const QString &folder, CatalogEntry::Origin origin, const QString &settingsFolder);

// The folders of a medium that hold a library: its root and the folders one
// level down (as an old CD keeps it), in name order.
QStringList librariesOnMedium(const QString &medium);

// The search behind the picker. The learner's own folders, each medium and
// the demo are looked at on threads of the catalog's own; a medium that has
// not answered within `mediumLimit` is listed as not answering, and what it
// says later is dropped. The catalog's destructor waits for every thread.
// Nothing is remembered between runs.
class LibraryCatalog
{
public:
    explicit LibraryCatalog(CatalogPlaces places, std::chrono::milliseconds mediumLimit = std::chrono::seconds(2));
    ~LibraryCatalog();
    LibraryCatalog(const LibraryCatalog &) = delete;
    LibraryCatalog &operator=(const LibraryCatalog &) = delete;

    // Replaces how a medium is looked at (tests: a medium that never answers).
    void setMediumReader(std::function<std::vector<CatalogEntry>(const QString &medium)> reader);
    void start();
    // Every place answered, or was given up on.
    bool finished() const;
    // What is known so far: the learner's own, the media, the demo.
    std::vector<CatalogEntry> entries() const;
    // Finished, and the learner's own library folder is the only library
    // found besides the demo: it is opened without asking.
    bool onlyUserLibrary() const;
    // Waits, taking the events that come meanwhile, until finished().
    void waitUntilFinished() const;

private:
    struct Shared;
    CatalogPlaces m_places;
    std::chrono::milliseconds m_limit;
    std::function<std::vector<CatalogEntry>(const QString &)> m_mediumReader;
    std::shared_ptr<Shared> m_shared;
    // Last: joined before anything above goes.
    std::vector<std::jthread> m_readers;
};

} // namespace lexivox::app

#pragma once

#include "authoring/CheckMedia.h"
#include "authoring/CheckReport.h"
#include "authoring/CheckTextFit.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lexivox::authoring::media {
class MediaLookup;
}

namespace lexivox::editor {

class LibraryEditor;
enum class MediaKind;
struct EditorDocument;

// Where a finding leads in the window: a word (row >= 0), a unit's caption
// (row -1) or a book's name (unit -1); book -1: nowhere in the books.
struct FindingTarget
{
    int book = -1;
    int unit = -1;
    int row = -1;
    bool operator==(const FindingTarget &) const = default;
};

// How a text of a word would look in the learner's window: at the zoom the
// window takes on this screen first, then at the zooms the check measures
// (the window's own size and its smallest zoom), whose findings the dock lists.
enum class TextFit
{
    Fits,
    NearEdge,     // it fits, but the check finds it near its control's edge at the smallest zoom
    CutElsewhere, // whole at this screen's zoom, cut off at a zoom the check measures
    Cut,          // its end or a line of it is cut off at this screen's zoom
};

// The findings that `lexivox-library check` would give on the library as it
// stands in the editor, kept up to date edit by edit: the checks of a word
// (its texts, their script, their fit in the learner's window) run again for
// the words of the units an edit touched only, and what spans the library
// (the word list's line numbers, the judgement of its columns) is summed up
// from what each unit keeps. The words of a source folder are named by the
// line of the word list a save would write them on, a library's by book,
// unit and word, as the check names them.
class LiveChecks : public QObject
{
    Q_OBJECT
public:
    explicit LiveChecks(LibraryEditor &editor, QObject *parent = nullptr);
    ~LiveChecks() override;

    // The findings, errors first (CheckReport::ordered()).
    const authoring::CheckReport &report();
    struct Line
    {
        QString text; // as CheckReport::lines() writes it
        FindingTarget target;
        authoring::Level level = authoring::Level::Note;
    };
    // report().lines(perKind), each with the place it leads to; perKind at
    // most kShownPerKind (past those, the media findings are only counted).
    // Both wait for the first check of the whole library and for the
    // judging of the folder's media files.
    std::vector<Line> lines(int perKind = kShownPerKind);
    // The same once the first check is done, the files' findings as far as
    // they are judged; the reading's findings until then.
    std::vector<Line> linesSoFar(int perKind = kShownPerKind);
    // Whether the first check of the whole library is done (changed() is emitted then).
    bool ready() const { return m_ready; }
    static constexpr int kShownPerKind = 200;

    // How the English (column 0) or Chinese (1) text of a word would look,
    // and why: the cut at this screen's zoom, then the findings' texts on it.
    TextFit fitOf(int book, int unit, int row, int column);
    QStringList fitMessages(int book, int unit, int row, int column);
    // The zoom the learner's window takes on the screen the editor is on
    // (1, the window's own size, until told).
    void setShownZoom(double zoom);
    double shownZoom() const { return m_shownZoom; }

    // What the folder's reading found besides the words' own findings (lines
    // it could not read, ...): shown with them until the next save.
    void setReadingFindings(const authoring::CheckReport &report);
    // Other findings shown as they are until the next save (an imported list's reading).
    void addFindingsUntilSaved(const authoring::CheckReport &report);
    // After a save: the reading's findings are those of the folder as written.
    void documentSaved();
    // Every unit checked again, as when the document was opened.
    void recheckAll();

    // The words checked since the last call (each unit an edit touched counts
    // all its words), for the tests of the incremental path.
    int takeWordsChecked();

    // What the checks keep (LiveChecksState.h).
    struct UnitState;
    struct BookState;
    struct MediaFiles;
    struct MediaText;
    struct FirstText;
    struct FirstIndex;

signals:
    // The findings changed (emitted once for a run of edits).
    void changed();

private:
    struct FitCache;

    void connectEditor();
    void moveStates(int from, int first, int last, int to, int row);
    void markUnit(int book, int unit);
    void markBook(int book);
    void syncStructure();
    void update();
    void checkUnit(int book, int unit, UnitState &state);
    struct Places;
    void render();
    Places placesNow() const;
    void placeLines(Places &places) const;
    void addReadingFindings(const Places &places);
    void addStartFindings(const Places &places);
    void readSavedIni();
    QString placeOf(const Places &places, std::size_t book, std::size_t unit, int row) const;
    void addUnitFindings(const Places &places, std::size_t book, std::size_t unit, int which);
    bool addScriptFindings(const Places &places);
    void addFitFindings(const Places &places);
    void addMediaFindings(const Places &places);
    void addKindFindings(const Places &places, const FirstIndex &index, int kind, authoring::CheckReport &out);
    std::vector<char> filesTaken(const std::vector<FirstText> &firsts, int kind) const;
    QStringList unusedFiles(const std::vector<char> &taken, const FirstIndex &index, int kind);
    std::vector<char> textsNeeded(const FirstIndex &index, int kind, const QStringList &unused, bool mayBeMeant) const;
    struct Matched;
    void matchTexts(const std::vector<FirstText> &firsts, const std::vector<char> &needed, int kind,
                    const QStringList &unused, Matched &matched) const;
    void addNoMediaNotes(const Places &places, const std::vector<FirstText> &firsts, int kind,
                         const QSet<QString> &meant, authoring::CheckReport &out);
    void addLeftClear(const std::vector<char> &taken, int kind, authoring::CheckReport &out) const;
    std::vector<Line> linesOf(int perKind);
    void scheduleChanged();
    bool linePlaces() const;
    std::vector<authoring::TextFitter::Misfit> fitted(QHash<QString, std::vector<authoring::TextFitter::Misfit>> &cache,
                                                      const QString &text, int which);
    void startFirstCheck();
    void finishFirstCheck();
    void startMediaJudging();
    void stopMediaJudging();
    void takeMediaFiles(bool wait);
    void takeVerdicts(bool wait);
    void markMediaOf(const QString &key);
    MediaText mediaOf(int row, QString folded, const QString &english) const;

    LibraryEditor &m_editor;
    std::unique_ptr<authoring::TextFitter> m_fitter;
    // The texts at the shown zoom, measured as their rows are shown.
    double m_shownZoom = 1.0;
    std::unique_ptr<authoring::TextFitter> m_shownFitter;
    QHash<QString, std::vector<authoring::TextFitter::Misfit>> m_shownCache[2]; // English, Chinese
    const std::vector<authoring::TextFitter::Misfit> &cutWhereShown(const QString &text, int column);
    // The pictures and recordings the folder held when it was opened or last
    // saved, listed and judged on m_mediaWorker; null until listed.
    std::unique_ptr<MediaFiles> m_files[2];
    bool m_judged = false;                                                    // m_files' verdicts are in
    QHash<QString, std::vector<authoring::TextFitter::Misfit>> m_fitCache[4]; // English, Chinese, caption, book name
    std::vector<BookState> m_books;
    bool m_structureDirty = true;
    bool m_dirty = true;
    authoring::CheckReport m_reading; // kinds the live checks do not make
    // For each of them on a line without a word: that line's word line (index
    // into SourceFormat::lines, or the end) and its place among the lines before it; -1: elsewhere.
    std::vector<std::pair<int, int>> m_readingLines;
    authoring::CheckReport m_untilSaved;
    QByteArray m_savedIni; // a source's library.ini as saved; null: none
    authoring::CheckReport m_report;
    QHash<QString, FindingTarget> m_targets; // by the findings' places
    int m_wordsChecked = 0;
    QTimer m_notify;
    bool m_ready = false;
    // The first check's measures, filled on other threads, taken when it is done.
    std::vector<std::pair<QString, std::vector<authoring::TextFitter::Misfit>>> m_measured[2];
    // What m_mediaWorker has found and not yet handed over.
    std::mutex m_mediaLock;
    std::condition_variable m_mediaWake;
    std::unique_ptr<MediaFiles> m_listed[2];
    bool m_listedReady = false;
    std::vector<authoring::MediaFileVerdict> m_pendingVerdicts[2];
    std::vector<char> m_pendingClear[2][2];
    bool m_verdictsReady = false;
    std::jthread m_mediaWorker;
    std::jthread m_worker; // last: it goes first, joined
};

} // namespace lexivox::editor

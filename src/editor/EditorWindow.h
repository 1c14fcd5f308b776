#pragma once

#include "editor/Autosave.h"
#include "editor/LibraryEditor.h"
#include "editor/TrialRun.h"
#include "editor/WordTableView.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QDockWidget;
class QTreeView;

namespace lexivox::editor {

class MediaPanel;
class LearnerPreview;
class LiveChecks;

class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit EditorWindow(EditorDocument document, QWidget *parent = nullptr);
    ~EditorWindow() override;

    LibraryEditor &editor() { return *m_editor; }
    WordTableView *wordTable() const { return m_table; }
    QTreeView *bookTree() const { return m_tree; }
    // The findings on the library as it stands (the reading's, then the
    // words' as they are edited), one line each; a click goes to the word.
    QListWidget *findings() const { return m_findings; }
    // The current word's picture and recording.
    MediaPanel *media() const { return m_media; }
    LiveChecks &liveChecks() const { return *m_checks; }
    // The current word's texts as the learner's window draws them.
    LearnerPreview *learnerPreview() const { return m_preview; }
    // Shows another document (what was open is asked about first by the callers).
    void setDocument(EditorDocument document);

    // The File menu's work, also for tests: true when written.
    bool saveDocument();
    bool saveAsLibrary(const QString &folder);
    bool saveAsSource(const QString &folder);
    // Opens the learner's window on the library as it stands (File ▸ Try in Lexivox).
    bool tryInLexivox();
    // The learner's program a trial starts (tests give another).
    void setTrialCommand(TrialRun::Command command) { m_trialCommand = std::move(command); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildLayout();
    QWidget *buildLibraryPane();
    QWidget *buildWordsPane();
    void buildDocks();
    void connectEditor();
    void claimFolder(EditorDocument &document);
    void sizeMediaColumns();
    void showReadOnly(bool readOnly, const QString &reason);
    void updateTitle();
    void updateSettingsFields();
    void selectUnit(int book, int unit);
    void showTreeSelection();
    std::vector<int> selectedRows() const;
    bool askToSave();
    bool saveAs(const QString &folder, Status (*write)(EditorDocument &, const QString &), const QString &failure);
    void markSaved();
    void showError(const QString &what, const QString &message);
    void showFindings();
    void showCurrentWord();
    void goToFinding(const QListWidgetItem *item);
    QVariant wordMark(int book, int unit, int row, int column, int role) const;

    void insertWord();
    void removeSelectedWords();
    void moveSelectedWords(int delta);
    void copyWords(bool cut);
    void pasteWords();
    void addBook();
    void addUnit();
    void renameNode();
    void removeNode();
    void moveNode(int delta);
    void openFolderDialog();
    void newLibrary();
    void chooseAndSave(bool library);
    void importDialog();
    void keepEdits();
    void dropKeptEdits();
    void offerKeptEdits();
    bool confirmPlacesWithoutWords();
    bool claimTarget(const QString &folder, std::unique_ptr<EditClaim> *claim);
    void takeClaim(std::unique_ptr<EditClaim> claim);

    std::unique_ptr<LibraryEditor> m_editor;
    std::unique_ptr<LiveChecks> m_checks; // on m_editor
    LearnerPreview *m_preview = nullptr;
    bool m_watchingScreen = false;
    QLineEdit *m_caption = nullptr;
    QComboBox *m_startBook = nullptr;
    QTreeView *m_tree = nullptr;
    WordTableView *m_table = nullptr;
    QLabel *m_banner = nullptr;
    QLabel *m_wordCount = nullptr; // in the status bar, as the library stands
    QDockWidget *m_findingsDock = nullptr;
    MediaPanel *m_media = nullptr;
    QListWidget *m_findings = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QList<QAction *> m_editing; // disabled for a read-only library
    QTimer m_autosave;          // the unsaved edits are kept a moment after the last one
    QString m_kept;             // the file that keeps them, once written
    std::unique_ptr<EditClaim> m_claim; // this window's hold on what it edits
    TrialRun::Command m_trialCommand = TrialRun::learnersProgram();
    std::vector<std::unique_ptr<TrialRun>> m_trials; // the learner's windows open on trials
};

} // namespace lexivox::editor

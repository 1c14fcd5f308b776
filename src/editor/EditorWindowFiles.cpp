#include "editor/EditorWindow.h"
#include "editor/LiveChecks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>

namespace lexivox::editor {

// What the File menu does: opening, importing, saving, trying the library in
// the learner's program, and keeping the unsaved edits between runs.

void EditorWindow::keepEdits()
{
    if (m_editor->undoStack().isClean())
        return;
    if (!m_claim)
        return;
    const QString path = m_claim->keptEditsPath();
    if (writeAutosave(path, m_editor->document()))
        m_kept = path;
}

void EditorWindow::dropKeptEdits()
{
    m_autosave.stop();
    if (!m_kept.isEmpty())
        QFile::remove(m_kept);
    m_kept.clear();
}

void EditorWindow::offerKeptEdits()
{
    if (!m_claim)
        return;
    const QString path = m_claim->keptEditsPath();
    std::optional<KeptEdits> kept = readAutosave(path, m_editor->document());
    if (!kept)
        return;
    QMessageBox box(QMessageBox::Question, tr("Lexivox Editor"),
                    tr("Edits of this library from %1 were never saved: the editor ended before. Restore them?")
                        .arg(QLocale().toString(kept->written, QLocale::ShortFormat)),
                    QMessageBox::Yes | QMessageBox::Discard, this);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes) {
        // The words and the media they had, as one edit.
        m_editor->undoStack().beginMacro(tr("Restore unsaved edits"));
        m_editor->replaceAll(std::move(kept->books), kept->settings, tr("Restore unsaved edits"));
        for (MediaKind kind : {MediaKind::Picture, MediaKind::Recording}) {
            for (const auto &[key, edit] : kept->media.of(kind))
                m_editor->setMedia(kind, edit.english, edit.file, tr("Restore unsaved edits"));
        }
        m_editor->undoStack().endMacro();
        m_kept = path;
    } else {
        QFile::remove(path);
    }
}

void EditorWindow::showError(const QString &what, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, tr("Lexivox Editor"), what, QMessageBox::Ok, this);
    box.setInformativeText(message);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool EditorWindow::saveDocument()
{
    // A text being typed is taken first.
    m_table->commitEditing();
    m_editor->setCaption(m_caption->text());
    EditorDocument &doc = m_editor->document();
    if (doc.kind == DocumentKind::New) {
        chooseAndSave(false);
        return m_editor->undoStack().isClean();
    }
    if (doc.readOnly) {
        showError(tr("This library is read-only."), doc.readOnlyReason);
        return false;
    }
    if (!confirmPlacesWithoutWords())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status error = save(doc);
    QApplication::restoreOverrideCursor();
    if (error) {
        showError(tr("The library was not saved; what is on the disk is as it was."), error->message);
        return false;
    }
    markSaved();
    updateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(doc.folder)), 5000);
    return true;
}

bool EditorWindow::confirmPlacesWithoutWords()
{
    const QStringList places = placesWithoutWords(m_editor->document());
    if (places.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Lexivox Editor"),
                    tr("%n units or books have no words and are not saved. Save the rest?", nullptr,
                       int(places.size())),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setInformativeText(tr("A word list holds a unit only through its words, and a library is built from one. "
                              "Add a word to keep them:\n%1")
                               .arg(places.join(u'\n')));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setObjectName(QStringLiteral("placesWithoutWords"));
    return box.exec() == QMessageBox::Save;
}

// Another window editing the folder a save-as is to write keeps it; what
// this window then edits is that folder, claimed before it is written.
bool EditorWindow::claimTarget(const QString &folder, std::unique_ptr<EditClaim> *claim)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (target == m_editor->document().folder || !QFileInfo(target).isDir())
        return true;
    EditorDocument probe;
    probe.folder = target;
    *claim = std::make_unique<EditClaim>(probe);
    if ((*claim)->outcome() != EditClaim::Outcome::HeldElsewhere)
        return true;
    showError(tr("Nothing was saved."),
              tr("Another Lexivox Editor window is editing %1; close it there, or choose another folder.")
                  .arg(QDir::toNativeSeparators(target)));
    return false;
}

void EditorWindow::takeClaim(std::unique_ptr<EditClaim> claim)
{
    m_claim = claim && claim->outcome() == EditClaim::Outcome::Claimed
                  ? std::move(claim)
                  : std::make_unique<EditClaim>(m_editor->document());
}

bool EditorWindow::saveAsLibrary(const QString &folder)
{
    return saveAs(folder, editor::saveAsLibrary, tr("The library was not saved."));
}

bool EditorWindow::saveAsSource(const QString &folder)
{
    return saveAs(folder, editor::saveAsSource, tr("The source folder was not saved."));
}

bool EditorWindow::saveAs(const QString &folder, Status (*write)(EditorDocument &, const QString &),
                          const QString &failure)
{
    m_table->commitEditing();
    std::unique_ptr<EditClaim> claim;
    if (!claimTarget(folder, &claim) || !confirmPlacesWithoutWords())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status error = write(m_editor->document(), folder);
    QApplication::restoreOverrideCursor();
    if (error) {
        showError(failure, error->message);
        return false;
    }
    markSaved();
    takeClaim(std::move(claim));
    updateTitle();
    return true;
}

// What a save that wrote everything leaves: no unsaved edits, media or kept
// edits, and the findings read again from what was written.
void EditorWindow::markSaved()
{
    m_editor->undoStack().setClean();
    m_editor->mediaSaved();
    m_checks->documentSaved();
    dropKeptEdits();
}

void EditorWindow::chooseAndSave(bool library)
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, library ? tr("Save as library into folder") : tr("Save as source folder (a new or empty folder)"));
    if (folder.isEmpty())
        return;
    if (library)
        saveAsLibrary(folder);
    else
        saveAsSource(folder);
}

bool EditorWindow::tryInLexivox()
{
    m_table->commitEditing();
    m_editor->setCaption(m_caption->text());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<std::unique_ptr<TrialRun>> started = TrialRun::start(m_editor->document(), m_trialCommand);
    QApplication::restoreOverrideCursor();
    if (!started) {
        showError(tr("Lexivox could not be opened on the library."), started.error().message);
        return false;
    }
    TrialRun *run = started.value().get();
    connect(run, &TrialRun::ended, this, [this, run] {
        // Let go of it once its signal has returned.
        QTimer::singleShot(0, this, [this, run] {
            std::erase_if(m_trials, [run](const std::unique_ptr<TrialRun> &trial) { return trial.get() == run; });
        });
    });
    m_trials.push_back(std::move(started).value());
    statusBar()->showMessage(tr("Lexivox shows the library as it stands; what is saved is not touched."), 5000);
    return true;
}

bool EditorWindow::askToSave()
{
    if (m_editor->undoStack().isClean())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Lexivox Editor"), tr("Save the changes before closing?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveDocument();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (askToSave()) {
        dropKeptEdits();
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorWindow::openFolderDialog()
{
    if (!askToSave())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open a library or a source folder"));
    if (folder.isEmpty())
        return;
    Result<EditorDocument> opened = openFolder(folder);
    if (!opened) {
        showError(tr("The folder could not be opened."), opened.error().message);
        return;
    }
    setDocument(std::move(opened).value());
}

void EditorWindow::importDialog()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Import a word list"), QString(),
                                                      tr("Word lists (*.tsv *.csv *.txt);;All files (*)"));
    if (file.isEmpty())
        return;
    authoring::CheckReport report;
    Result<std::vector<EditorBook>> books = importWordList(file, &report);
    if (!books) {
        showError(tr("The word list could not be imported."), books.error().message);
        return;
    }
    std::vector<EditorBook> all = m_editor->document().books;
    const int first = int(all.size());
    all.insert(all.end(), books.value().begin(), books.value().end());
    m_editor->replaceAll(std::move(all), m_editor->document().settings, tr("Import word list"));
    // What the list's reading found stays in view until the next save.
    m_checks->addFindingsUntilSaved(report);
    showFindings();
    if (std::size_t(first) < m_editor->document().books.size())
        selectUnit(first, 0);
}

void EditorWindow::newLibrary()
{
    if (askToSave())
        setDocument(newDocument());
}

} // namespace lexivox::editor

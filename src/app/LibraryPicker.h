#pragma once

#include "app/LibraryCatalog.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace lexivox::app {

// The small window of a run that found no library beside the program: the
// libraries the catalog finds (object name "libraries"), each with its
// caption and word count, the first one selected so that Enter opens it; a
// line while removable media are being looked at, and one when nothing was
// found; "Open another folder…" for Qt's folder chooser. Nothing is
// remembered between runs.
class LibraryPicker : public QDialog
{
    Q_OBJECT

public:
    LibraryPicker(const LibraryCatalog &catalog, QString demoFolder, QWidget *parent = nullptr);

    // The library folder to open once the picker was accepted.
    const QString &chosenFolder() const { return m_chosen; }
    // The line under the list ("looking…", "none found", or empty).
    QString statusText() const;

private:
    void refresh();
    void openSelected();
    void openAnotherFolder();

    const LibraryCatalog &m_catalog;
    QString m_demoFolder;
    QString m_chosen;
    QStringList m_shown; // the folders listed, in order
    bool m_learnerChose = false;
    QListWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_open = nullptr;
    QTimer *m_poll = nullptr;
};

// Shows the picker over `catalog` (started already); the chosen folder, or
// nothing when the learner closes it.
std::optional<QString> pickLibrary(const LibraryCatalog &catalog, const QString &demoFolder);

} // namespace lexivox::app

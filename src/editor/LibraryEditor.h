#pragma once

#include "editor/BookTreeModel.h"
#include "editor/EditorDocument.h"
#include "editor/MediaPreviews.h"
#include "editor/WordTableModel.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <vector>

namespace lexivox::editor {

// The document being edited, its undo stack and the two models on it. Every
// change of the teacher goes through a command on the stack.
class LibraryEditor : public QObject
{
    Q_OBJECT
public:
    explicit LibraryEditor(EditorDocument document, QObject *parent = nullptr);

    const EditorDocument &document() const { return m_document; }
    EditorDocument &document() { return m_document; }
    QUndoStack &undoStack() { return m_undo; }
    BookTreeModel &tree() { return m_tree; }
    WordTableModel &words() { return m_words; }
    bool readOnly() const { return m_document.readOnly; }

    // Shows the words of book `book`, unit `unit` in words() (-1: none).
    void showUnit(int book, int unit);

    // The teacher's edits, each one command.
    void setWordText(int book, int unit, int row, int column, const QString &text);
    void insertWords(int book, int unit, int row, std::vector<EditorWord> words, const QString &label);
    void removeWords(int book, int unit, std::vector<int> rows, const QString &label);
    // Moves the words at `rows` one place up (delta -1) or down (+1); false when one is at the end.
    bool moveWords(int book, int unit, std::vector<int> rows, int delta);
    void insertBook(int row, const QString &name);
    void insertUnit(int book, int row, const QString &caption);
    void removeBook(int book);
    void removeUnit(int book, int unit);
    void renameBook(int book, const QString &name);
    void renameUnit(int book, int unit, const QString &caption);
    bool moveBook(int book, int delta);
    bool moveUnit(int book, int unit, int delta);
    // Moves book `book` to place `to`; a unit to place `to` of book `toBook` (counted once it is taken out).
    bool moveBookTo(int book, int to);
    bool moveUnitTo(int book, int unit, int toBook, int to);
    void setCaption(const QString &caption);
    void setStartBook(int book); // 1-based, as LastBook
    // The picture or recording of an English text as it stands (set, or saved).
    MediaFile currentMedia(MediaKind kind, const QString &english) const;
    // The same, read on a worker thread.
    MediaPreviews::Loader mediaLoader(MediaKind kind, const QString &english) const;
    MediaPreviews &previews() { return m_previews; }
    // Sets (or, with an empty file, removes) the media of an English text.
    void setMedia(MediaKind kind, const QString &english, const MediaFile &file, const QString &label);
    // Media were written: what is shown is read again.
    void mediaSaved();
    // Puts these books and settings in place of all (edits kept from an earlier run).
    void replaceAll(std::vector<EditorBook> books, const authoring::ContentSettings &settings, const QString &label);
    // What the word table shows on a word's English or Chinese cell besides
    // its text (its background, icon and tool tip for a text the learner's
    // window cuts off): the value for `role`, or none.
    using WordMarks = std::function<QVariant(int book, int unit, int row, int column, int role)>;
    void setWordMarks(WordMarks marks) { m_marks = std::move(marks); }

signals:
    // A command was done or undone on this unit's word rows: the window shows them.
    void wordsTouched(int book, int unit, int firstRow, int lastRow);
    void unitTouched(int book, int unit);
    void settingsChanged();
    // The picture or recording of a text changed (an edit, its undo, or a save).
    void mediaChanged(lexivox::editor::MediaKind kind, const QString &key);

private:
    friend class BookTreeModel;
    friend class WordTableModel;
    void push(const QString &label, std::function<void()> redo, std::function<void()> undo);
    // The settings made `after`, as one command.
    void pushSettings(const QString &label, const authoring::ContentSettings &after);

    // The changes themselves, each telling the models.
    void applyText(int book, int unit, int row, int column, const QString &text);
    void applyInsertWords(int book, int unit, int row, const std::vector<EditorWord> &words);
    std::vector<EditorWord> applyRemoveWords(int book, int unit, int row, int count);
    void applyMoveWord(int book, int unit, int from, int to);
    void applyInsertBook(int row, EditorBook book);
    EditorBook applyRemoveBook(int row);
    void applyInsertUnit(int book, int row, EditorUnit unit);
    EditorUnit applyRemoveUnit(int book, int row);
    void applyRename(int book, int unit, const QString &text);
    void applyMoveBook(int from, int to);
    void applyMoveUnit(int fromBook, int from, int toBook, int to);
    void applySettings(const authoring::ContentSettings &settings);
    void applyAll(const std::vector<EditorBook> &books, const authoring::ContentSettings &settings);
    void applyMedia(MediaKind kind, const MediaEdit &edit);
    void showMediaOf(MediaKind kind, const QString &key);
    std::vector<EditorWord> &wordsOf(int book, int unit);

    EditorDocument m_document;
    MediaPreviews m_previews;
    QUndoStack m_undo;
    BookTreeModel m_tree;
    WordTableModel m_words;
    WordMarks m_marks;
};

// Words as tab-separated text, one a line (what a spreadsheet copies), and back.
QString wordsToText(const std::vector<EditorWord> &words);
std::vector<EditorWord> wordsFromText(const QString &text);

} // namespace lexivox::editor

#pragma once

#include "audio/WaveAudioDevice.h"
#include "library/WordLibrary.h"
#include "study_window/ClickableWidgets.h"
#include "study_window/FocusMarker.h"
#include "study_window/PictureDecoder.h"
#include "study_window/StudyRules.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QKeyEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QWindow;

namespace lexivox::study_window {

// The study window: the book and unit lists, the current word's texts and
// picture, the stepping buttons, the reading options and display modes, auto-play
// and the word animation. The window's load, activation handling, the two lists
// and the unit buttons belong to the program around it; it reaches them through
// the accessors and the signals below.
class FormMain : public QWidget
{
    Q_OBJECT

public:
    FormMain(library::WordLibrary &library, audio::WaveAudioDevice &device, QWidget *parent = nullptr);
    ~FormMain() override;

    // Maps the window's font names to fonts that show them on this system.
    // Idempotent; the constructor calls it as well.
    static void installFontSubstitutions();

    library::WordLibrary &wordLibrary() const { return m_library; }
    audio::WaveAudioDevice &audioDevice() const { return m_device; }

    // The controls, by their names.
    QLabel *Label1() const { return m_Label1; }
    QLabel *Label2() const { return m_Label2; }
    QLabel *Label3() const { return m_Label3; }
    ClickableLabel *LabelEnglish() const { return m_LabelEnglish; }
    ClickableLabel *LabelChinese() const { return m_LabelChinese; }
    ClickableLabel *LabelAnimation() const { return m_LabelAnimation; }
    PictureImage *Image1() const { return m_Image1; }
    QLabel *Picture1() const { return m_Picture1; }
    QComboBox *ComboBook() const { return m_ComboBook; }
    QComboBox *ComboUnit() const { return m_ComboUnit; }
    QPushButton *CommandPrevUnit() const { return m_CommandPrevUnit; }
    QPushButton *CommandNextUnit() const { return m_CommandNextUnit; }
    QPushButton *cmdPrev() const { return m_cmdPrev; }
    QPushButton *cmdNext() const { return m_cmdNext; }
    QGroupBox *Frame1() const { return m_Frame1; }
    QGroupBox *Frame2() const { return m_Frame2; }
    QRadioButton *CheckAutoplay() const { return m_CheckAutoplay; }
    QRadioButton *CheckReadBrowse() const { return m_CheckReadBrowse; }
    QRadioButton *OptionReadClick() const { return m_OptionReadClick; }
    QRadioButton *OptionEnglish() const { return m_OptionEnglish; }
    QRadioButton *OptionChinese() const { return m_OptionChinese; }
    QRadioButton *OptionBoth() const { return m_OptionBoth; }
    QTimer *Timer1() const { return m_Timer1; }
    QTimer *Timer2() const { return m_Timer2; }

    // The picture area's size before fitting, in twips (0 until set).
    qint32 imagewidth() const { return m_imagewidth; }
    qint32 imageheight() const { return m_imageheight; }
    void setImagewidth(qint32 twips) { m_imagewidth = twips; }
    void setImageheight(qint32 twips) { m_imageheight = twips; }

    qint16 iWordAnimation() const { return m_iWordAnimation; }
    // The zoom the window is drawn at: 1 until its first show decides it
    // for the screen it is shown on (see windowZoom()); kept from then on.
    double zoom() const { return m_zoom; }
    FocusMarker *focusMarker() const { return m_focusMarker; }

    // Shows the word at currentWord: texts, animation prompt, fitted picture.
    // A failure of the word library is reported through libraryFailed(); the
    // texts are shown as the library left them.
    void LoadWordPic();
    // Speaks the current word through the wave audio device.
    void playCurrentWord();
    // Stops a recording that still plays and lets go of its file.
    void closeAudioDevice();
    // Stops both timers: nothing steps on or animates until they start again.
    void stopTimers();

    // The book and unit lists as the program around the window fills and
    // reads them. Filled with their signals blocked and left without a
    // selection; a list that holds these entries already keeps them (its
    // field cleared). select*() changes the selection without a signal and
    // says whether it changed (an entry that does not exist, or the one
    // selected already, is not selected again).
    void setBookNames(const QStringList &names);
    void setUnitCaptions(const QStringList &captions);
    int bookIndex() const;
    int unitIndex() const;
    QString bookText() const;
    QString unitText() const;
    bool selectBook(int index);
    bool selectUnit(int index);

public slots:
    void onCmdNextClick();
    void onCmdPrevClick();
    void onLabelEnglishClick();
    void onLabelChineseClick();
    void onImage1Click();
    void onLabelAnimationClick();
    void onOptionEnglishClick();
    void onOptionChineseClick();
    void onOptionBothClick();
    void onTimer1Tick();
    void onTimer2Tick();

signals:
    // The window's Activate: its first show, and each time it becomes active
    // again after another window of the program (not a message box) was active.
    void activated();
    // The window is closing (never refused): time for the program's shut-down.
    void unloading();
    // selectCurrentWord failed during LoadWordPic; the message names the file.
    void libraryFailed(const QString &message);
    // The learner chose a book or a unit from its list (popup or arrow keys),
    // or clicked one of the two unit buttons.
    void bookChosen();
    void unitChosen();
    void nextUnitClicked();
    void prevUnitClicked();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    // The steps of createControls(): the controls of the layout table, the
    // two frames' option groups, the timers and the connections.
    void takeControls(const QHash<QString, QWidget *> &built);
    void groupOptions();
    void connectControls();
    // The picture part of LoadWordPic(): the current word's picture decoded
    // (or kept) and the area fitted to it.
    void showPicture();
    void setTabOrderOfControls();
    // Decides the zoom for the window's screen with `frame` (null: not known
    // yet, the style's estimate), and places the window.
    void decideZoom(const QMargins &frame);
    void watchForFrame();
    void applyZoom(double zoom);
    QMargins estimatedFrame() const;
    void noteFocusWindow(QWindow *window);
    void showTextsFor(DisplayMode clicked);
    // Next and Prev: the word at `position` of the unit shown, and heard when
    // the learner reads while browsing.
    void stepWord(qint16 (*position)(qint16 current, qint16 count));
    bool handleKey(QObject *control, const QKeyEvent &key);
    bool stepOption(QAbstractButton *option, bool forward);
    void watchListPopup(QComboBox *list);
    // Notes a click or Enter in a list's popup; true for any event of a popup.
    bool notePopupChoice(QObject *watched, const QEvent &event);

    library::WordLibrary &m_library;
    audio::WaveAudioDevice &m_device;

    QLabel *m_Label1 = nullptr;
    QLabel *m_Label2 = nullptr;
    QLabel *m_Label3 = nullptr;
    ClickableLabel *m_LabelEnglish = nullptr;
    ClickableLabel *m_LabelChinese = nullptr;
    ClickableLabel *m_LabelAnimation = nullptr;
    PictureImage *m_Image1 = nullptr;
    QLabel *m_Picture1 = nullptr;
    PictureDecoder m_pictureDecoder;
    QComboBox *m_ComboBook = nullptr;
    QComboBox *m_ComboUnit = nullptr;
    QPushButton *m_CommandPrevUnit = nullptr;
    QPushButton *m_CommandNextUnit = nullptr;
    QPushButton *m_cmdPrev = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QGroupBox *m_Frame1 = nullptr;
    QGroupBox *m_Frame2 = nullptr;
    QButtonGroup *m_readingOptions = nullptr;
    QButtonGroup *m_displayModes = nullptr;
    QRadioButton *m_CheckAutoplay = nullptr;
    QRadioButton *m_CheckReadBrowse = nullptr;
    QRadioButton *m_OptionReadClick = nullptr;
    QRadioButton *m_OptionEnglish = nullptr;
    QRadioButton *m_OptionChinese = nullptr;
    QRadioButton *m_OptionBoth = nullptr;
    QTimer *m_Timer1 = nullptr;
    QTimer *m_Timer2 = nullptr;
    FocusMarker *m_focusMarker = nullptr;

    qint32 m_imagewidth = 0;
    qint32 m_imageheight = 0;
    qint16 m_iWordAnimation = 0;

    // The list whose popup is choosing an entry right now (a click or Enter
    // in it), until the event that chose it has been handled.
    QComboBox *m_choosingList = nullptr;
    double m_zoom = 1.0;
    bool m_shownBefore = false;
    bool m_otherWindowWasActive = false;
};

} // namespace lexivox::study_window

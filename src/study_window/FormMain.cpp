#include "study_window/FormMain.h"

#include "study_window/PictureFit.h"
#include "study_window/StudyRules.h"
#include "study_window/WindowControls.h"
#include "study_window/WindowFonts.h"
#include "study_window/WindowLayout.h"
#include "study_window/WindowResources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace lexivox::study_window {

namespace {

using namespace Qt::StringLiterals;

template <typename Widget> Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

FocusedControl focusKind(const QObject *control)
{
    if (qobject_cast<const QRadioButton *>(control))
        return FocusedControl::OptionButton;
    if (qobject_cast<const QPushButton *>(control))
        return FocusedControl::CommandButton;
    if (qobject_cast<const QComboBox *>(control) || qobject_cast<const QLineEdit *>(control))
        return FocusedControl::ListField;
    return FocusedControl::Other;
}

} // namespace

FormMain::FormMain(library::WordLibrary &library, audio::WaveAudioDevice &device, QWidget *parent)
    : QWidget(parent), m_library(library), m_device(device)
{
    installFontSubstitutions();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Lexivox"));
    setWindowIcon(QIcon(QPixmap::fromImage(windowIconImage())));
    setFont(windowFont(kWindowFont));
    resize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));

    createControls();
    setTabOrderOfControls();
    m_focusMarker = new FocusMarker(this);
    m_cmdNext->setFocus();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FormMain::noteFocusWindow);
    connect(qApp, &QApplication::focusChanged, m_focusMarker, [this](QWidget *, QWidget *now) {
        m_focusMarker->follow(now && window() == now->window() ? now : nullptr);
    });
    m_Timer1->start();
}

FormMain::~FormMain()
{
    // Deleting the controls moves the focus: the application's focus signals
    // must no longer reach a window that is half destroyed.
    disconnect(qApp, nullptr, m_focusMarker, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
}

void FormMain::installFontSubstitutions()
{
    installWindowFonts();
}

void FormMain::createControls()
{
    // Every control comes from the layout table; the behaviour is set here.
    takeControls(buildWindowControls(this));
    groupOptions();

    // The keyboard shortcuts and the arrows' order in the frames are handled
    // where the keys arrive, before the buttons' own handling.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m_cmdNext, m_cmdPrev, m_CommandNextUnit, m_CommandPrevUnit, m_CheckReadBrowse, m_CheckAutoplay,
             m_OptionReadClick, m_OptionEnglish, m_OptionChinese, m_OptionBoth})
        button->installEventFilter(this);

    m_Timer1 = named(new QTimer(this), "Timer1");
    m_Timer1->setInterval(3000);
    m_Timer2 = named(new QTimer(this), "Timer2");
    m_Timer2->setInterval(500);

    watchListPopup(m_ComboBook);
    watchListPopup(m_ComboUnit);
    connectControls();
}

void FormMain::takeControls(const QHash<QString, QWidget *> &built)
{
    const auto control = [&built]<typename Widget>(Widget *&member, QLatin1StringView name) {
        member = qobject_cast<Widget *>(built.value(QString(name)));
        Q_ASSERT(member);
    };
    control(m_Label1, "Label1"_L1);
    control(m_Label2, "Label2"_L1);
    control(m_Label3, "Label3"_L1);
    control(m_LabelEnglish, "LabelEnglish"_L1);
    control(m_LabelChinese, "LabelChinese"_L1);
    control(m_LabelAnimation, "LabelAnimation"_L1);
    control(m_Image1, "Image1"_L1);
    control(m_Picture1, "Picture1"_L1);
    control(m_ComboBook, "ComboBook"_L1);
    control(m_ComboUnit, "ComboUnit"_L1);
    control(m_CommandPrevUnit, "CommandPrevUnit"_L1);
    control(m_CommandNextUnit, "CommandNextUnit"_L1);
    control(m_cmdPrev, "cmdPrev"_L1);
    control(m_cmdNext, "cmdNext"_L1);
    control(m_Frame1, "Frame1"_L1);
    control(m_Frame2, "Frame2"_L1);
    control(m_CheckAutoplay, "CheckAutoplay"_L1);
    control(m_CheckReadBrowse, "CheckReadBrowse"_L1);
    control(m_OptionReadClick, "OptionReadClick"_L1);
    control(m_OptionEnglish, "OptionEnglish"_L1);
    control(m_OptionChinese, "OptionChinese"_L1);
    control(m_OptionBoth, "OptionBoth"_L1);
}

void FormMain::groupOptions()
{
    m_OptionReadClick->setChecked(true);
    m_readingOptions = named(new QButtonGroup(this), "readingOptions");
    m_readingOptions->addButton(m_CheckReadBrowse);
    m_readingOptions->addButton(m_CheckAutoplay);
    m_readingOptions->addButton(m_OptionReadClick);

    m_OptionEnglish->setChecked(true);
    m_displayModes = named(new QButtonGroup(this), "displayModes");
    m_displayModes->addButton(m_OptionEnglish);
    m_displayModes->addButton(m_OptionChinese);
    m_displayModes->addButton(m_OptionBoth);

    for (QButtonGroup *group : {m_readingOptions, m_displayModes}) {
        followSelection(group);
        connect(group, &QButtonGroup::buttonToggled, this, [group] { followSelection(group); });
    }
}

void FormMain::connectControls()
{
    // activated() is the learner's choice of an entry; changes made from code
    // select without a signal.
    connect(m_ComboBook, &QComboBox::activated, this, &FormMain::bookChosen);
    connect(m_ComboUnit, &QComboBox::activated, this, &FormMain::unitChosen);
    connect(m_CommandNextUnit, &QPushButton::clicked, this, &FormMain::nextUnitClicked);
    connect(m_CommandPrevUnit, &QPushButton::clicked, this, &FormMain::prevUnitClicked);

    connect(m_cmdNext, &QPushButton::clicked, this, &FormMain::onCmdNextClick);
    connect(m_cmdPrev, &QPushButton::clicked, this, &FormMain::onCmdPrevClick);
    connect(m_LabelEnglish, &ClickableLabel::clicked, this, &FormMain::onLabelEnglishClick);
    connect(m_LabelChinese, &ClickableLabel::clicked, this, &FormMain::onLabelChineseClick);
    connect(m_Image1, &PictureImage::clicked, this, &FormMain::onImage1Click);
    connect(m_LabelAnimation, &ClickableLabel::clicked, this, &FormMain::onLabelAnimationClick);
    connect(m_OptionEnglish, &QRadioButton::clicked, this, &FormMain::onOptionEnglishClick);
    connect(m_OptionChinese, &QRadioButton::clicked, this, &FormMain::onOptionChineseClick);
    connect(m_OptionBoth, &QRadioButton::clicked, this, &FormMain::onOptionBothClick);
    connect(m_Timer1, &QTimer::timeout, this, &FormMain::onTimer1Tick);
    connect(m_Timer2, &QTimer::timeout, this, &FormMain::onTimer2Tick);
}

void FormMain::setTabOrderOfControls()
{
    QWidget *previous = nullptr;
    for (QLatin1StringView name : kTabOrder) {
        auto *control = findChild<QWidget *>(name);
        Q_ASSERT(control);
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void FormMain::LoadWordPic()
{
    if (auto error = m_library.selectCurrentWord())
        emit libraryFailed(error->message);
    // A new word ends a running animation, so its prompt is never extended.
    m_Timer2->stop();

    m_Image1->hide();
    const QString &english = m_library.currentEnglish();
    m_LabelEnglish->setText(english);
    m_LabelChinese->setText(m_library.currentChinese());
    m_LabelAnimation->setText(kAnimationPrompt.toString());

    showPicture();
}

void FormMain::showPicture()
{
    // Read through the library, which reaches the file through its folder
    // and, for a library it may not write, makes it clear in memory.
    std::optional<QByteArray> pictureBytes;
    if (m_library.wordCount() > 0)
        pictureBytes = m_library.pictureBytes();
    const ShownPicture shown{m_Image1->twipsWidth(), m_Image1->twipsHeight(), m_Image1->hasPicture(),
                             m_Image1->hasPicture() ? m_Image1->pixmap().devicePixelRatio() : 1.0,
                             m_Image1->pictureSize()};
    m_Image1->setTwipsHeight(static_cast<float>(m_imageheight));
    m_Image1->setTwipsWidth(static_cast<float>(m_imagewidth));
    const PictureArea area{m_Image1->twipsWidth(), m_Image1->twipsHeight(), m_zoom, m_Image1->devicePixelRatioF()};

    const PictureDecoder::Decoded picture = m_pictureDecoder.decode(std::move(pictureBytes), area, shown);
    if (picture.hasPicture()) {
        const int border = m_Picture1->frameWidth();
        m_Picture1->resize(picture.size.width() + 2 * border, picture.size.height() + 2 * border);
        // The proportions come from the picture itself, not from the box's
        // outer size, whose border thickness depends on the style.
        const double ratio = static_cast<double>(picture.size.height()) / picture.size.width();
        const PictureSize fitted = fitPicture(m_Image1->twipsWidth(), m_Image1->twipsHeight(), ratio);
        m_Image1->setTwipsHeight(fitted.height);
        m_Image1->setTwipsWidth(fitted.width);
        if (!picture.kept)
            m_Image1->setPicture(picture.picture, picture.size);
    } else {
        m_Image1->clearPicture();
    }
    m_Image1->show();
}

void FormMain::playCurrentWord()
{
    // An empty text names no file but is harmless: the device gets the name
    // the rule builds and stays silent. A text that could leave the voice
    // folder gets nothing but the Close.
    const folder::WordMedia &media = m_library.currentMedia();
    if (m_library.wordCount() < 1 || media.refused()) {
        closeAudioDevice();
        return;
    }
    audio::playAudioFile(m_device, QVariant::fromValue(media));
}

void FormMain::closeAudioDevice()
{
    audio::closeAudioDevice(m_device);
}

void FormMain::stopTimers()
{
    m_Timer1->stop();
    m_Timer2->stop();
}

void FormMain::setBookNames(const QStringList &names)
{
    fillList(m_ComboBook, names);
}

void FormMain::setUnitCaptions(const QStringList &captions)
{
    fillList(m_ComboUnit, captions);
}

int FormMain::bookIndex() const
{
    return m_ComboBook->currentIndex();
}

int FormMain::unitIndex() const
{
    return m_ComboUnit->currentIndex();
}

QString FormMain::bookText() const
{
    return m_ComboBook->currentText();
}

QString FormMain::unitText() const
{
    return m_ComboUnit->currentText();
}

bool FormMain::selectBook(int index)
{
    return selectEntry(m_ComboBook, index);
}

bool FormMain::selectUnit(int index)
{
    return selectEntry(m_ComboUnit, index);
}

void FormMain::onCmdNextClick()
{
    stepWord(nextWordPosition);
}

void FormMain::onCmdPrevClick()
{
    stepWord(previousWordPosition);
}

void FormMain::stepWord(qint16 (*position)(qint16 current, qint16 count))
{
    closeAudioDevice();
    const qint16 count = m_library.wordCount();
    if (count < 1)
        return;
    m_library.setCurrentWord(position(m_library.currentWord(), count));
    LoadWordPic();
    if (m_CheckReadBrowse->isChecked())
        playCurrentWord();
}

void FormMain::onLabelEnglishClick()
{
    playCurrentWord();
}

void FormMain::onLabelChineseClick()
{
    playCurrentWord();
}

void FormMain::onImage1Click()
{
    playCurrentWord();
}

void FormMain::onLabelAnimationClick()
{
    m_LabelAnimation->setText(QString());
    m_Timer2->start();
    m_iWordAnimation = 1;
    playCurrentWord();
}

void FormMain::onTimer2Tick()
{
    const AnimationStep step = animationStep(m_library.currentEnglish(), m_iWordAnimation);
    if (step.finished) {
        m_Timer2->stop();
        return;
    }
    m_LabelAnimation->setText(m_LabelAnimation->text() + step.letters);
    m_iWordAnimation = step.nextIndex;
}

void FormMain::showTextsFor(DisplayMode clicked)
{
    const TextVisibility shown =
        visibilityAfterClick(clicked, m_OptionEnglish->isChecked(), m_OptionChinese->isChecked());
    m_LabelChinese->setVisible(shown.chinese);
    m_LabelEnglish->setVisible(shown.english);
}

void FormMain::onOptionEnglishClick()
{
    showTextsFor(DisplayMode::English);
}

void FormMain::onOptionChineseClick()
{
    showTextsFor(DisplayMode::Chinese);
}

void FormMain::onOptionBothClick()
{
    showTextsFor(DisplayMode::Both);
}

void FormMain::onTimer1Tick()
{
    if (!m_CheckAutoplay->isChecked())
        return;
    onCmdNextClick();
    // The English text's click speaks the new word, shown or not.
    onLabelEnglishClick();
}

bool FormMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_otherWindowWasActive) {
        m_otherWindowWasActive = false;
        emit activated();
    }
    return QWidget::event(event);
}

void FormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // Not framed yet, as a rule: Qt learns the frame once the window manager
    // has put one round the mapped window.
    decideZoom(QMargins());
    watchForFrame();
    emit activated();
}

// A window manager frames the window some moments after its first show: the
// zoom is decided again with the frame the window really has. Without a frame
// in ten seconds (no window manager), or once the learner has maximised the
// window, the first decision stays. While the window manager reparents the
// window Qt may read passing values: a frame counts once it reads the same
// twice running, and the watch ends only once the frame it decided with has
// stayed for half a second (a passing value that happened to read twice is
// then followed by the real one).
void FormMain::watchForFrame()
{
    auto *watch = new QTimer(this);
    watch->setInterval(20);
    struct Watch
    {
        int tries = 500;
        int steadyReads = 0;
        QMargins last;
        QMargins decided;
    };
    constexpr int kSteadyReads = 25;
    auto state = std::make_shared<Watch>();
    connect(watch, &QTimer::timeout, this, [this, watch, state] {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const bool plausible = !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
                               frame.bottom() >= 0 && frame.left() + frame.right() < width() &&
                               frame.top() + frame.bottom() < height();
        const bool framed = plausible && frame == state->last;
        state->last = frame;
        const bool placedByLearner = isMaximized() || isFullScreen() || isMinimized();
        if (placedByLearner || --state->tries <= 0) {
            watch->deleteLater();
            return;
        }
        if (!framed)
            return;
        if (frame != state->decided) {
            decideZoom(frame);
            state->decided = frame;
            state->steadyReads = 0;
        } else if (++state->steadyReads >= kSteadyReads) {
            watch->deleteLater();
        }
    });
    watch->start();
}

void FormMain::decideZoom(const QMargins &frame)
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize client(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    const double zoom =
        windowZoom(client, frame.isNull() ? estimatedFrame() : frame, available, screen->devicePixelRatio());
    if (zoom != m_zoom)
        applyZoom(zoom);
    // Size and place in one request, so the window manager never places a
    // window of the old size.
    const QPoint framePosition = placeOnScreen(size().grownBy(frame), available);
    setGeometry(QRect(framePosition + QPoint(frame.left(), frame.top()), size()));
}

// The frame a window manager is likely to give the window before it has
// given one: the style's title bar and border.
QMargins FormMain::estimatedFrame() const
{
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QMargins(border, title + border, border, border);
}

// Every twips value of the layout table and every font's size times `zoom`;
// the picture area keeps its size in twips.
void FormMain::applyZoom(double zoom)
{
    m_zoom = zoom;
    setFont(windowFont(kWindowFont, zoom));
    // Whole pixels that stay inside the area the zoom was decided for (the
    // window is placed by decideZoom()).
    const QSize client(static_cast<int>(kClientWidthTwips * zoom / kTwipsPerPixel),
                       static_cast<int>(kClientHeightTwips * zoom / kTwipsPerPixel));
    if (isVisible())
        setGeometry(QRect(geometry().topLeft(), client));
    else
        resize(client);
    for (const ControlSpec &spec : windowControls()) {
        auto *widget = findChild<QWidget *>(spec.name);
        if (!widget)
            continue;
        if (spec.font.family != kWindowFont.family || spec.font.points != kWindowFont.points)
            widget->setFont(windowFont(spec.font, zoom));
        const QRect pixels = twipsToPixels(spec.twips, zoom);
        if (auto *image = qobject_cast<PictureImage *>(widget)) {
            image->move(pixels.topLeft());
            image->setZoom(zoom);
        } else {
            widget->setGeometry(pixels);
        }
    }
    auto *style = zoomedIndicatorStyle(zoom);
    style->setParent(this);
    for (QAbstractButton *option : m_readingOptions->buttons() + m_displayModes->buttons())
        option->setStyle(style);
}

void FormMain::closeEvent(QCloseEvent *event)
{
    emit unloading();
    event->accept();
}

// After a choice from a list's popup the drill's keys work at once: the focus
// goes to cmdNext. A list's entry chosen in its field (the arrow keys) keeps
// the focus in the field, as does typing there.
void FormMain::watchListPopup(QComboBox *list)
{
    // The popup's own filter, which makes the choice, runs after this one: it
    // was installed first, when the view was made.
    list->view()->installEventFilter(this);
    list->view()->viewport()->installEventFilter(this);
    connect(list, &QComboBox::activated, this, [this, list] {
        if (m_choosingList == list)
            m_cmdNext->setFocus(Qt::OtherFocusReason);
    });
}

bool FormMain::notePopupChoice(QObject *watched, const QEvent &event)
{
    for (QComboBox *list : {m_ComboBook, m_ComboUnit}) {
        if (watched != list->view() && watched != list->view()->viewport())
            continue;
        bool choice = false;
        if (event.type() == QEvent::MouseButtonRelease)
            choice = static_cast<const QMouseEvent &>(event).button() == Qt::LeftButton;
        else if (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride)
            // The popup takes Enter as its shortcut: it chooses on the override.
            choice = static_cast<const QKeyEvent &>(event).key() == Qt::Key_Return ||
                     static_cast<const QKeyEvent &>(event).key() == Qt::Key_Enter;
        if (choice) {
            m_choosingList = list;
            // The popup chooses, or not, while this event is handled.
            QTimer::singleShot(0, this, [this, list] {
                if (m_choosingList == list)
                    m_choosingList = nullptr;
            });
        }
        return true;
    }
    return false;
}

bool FormMain::eventFilter(QObject *watched, QEvent *event)
{
    // A key in an open popup is the popup's: no shortcut acts there.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress ||
         event->type() == QEvent::ShortcutOverride) &&
        notePopupChoice(watched, *event))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<const QKeyEvent &>(*event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool FormMain::handleKey(QObject *control, const QKeyEvent &key)
{
    auto *option = qobject_cast<QRadioButton *>(control);
    if (option && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            return stepOption(option, false);
        case Qt::Key_Down:
        case Qt::Key_Right:
            return stepOption(option, true);
        default:
            break;
        }
    }
    const auto action = shortcutFor(focusKind(control), key.key(), key.modifiers());
    if (!action)
        return false;
    switch (*action) {
    case ShortcutAction::PreviousWord:
        m_cmdPrev->click();
        break;
    case ShortcutAction::NextWord:
        m_cmdNext->click();
        break;
    case ShortcutAction::PreviousUnit:
        m_CommandPrevUnit->click();
        break;
    case ShortcutAction::NextUnit:
        m_CommandNextUnit->click();
        break;
    case ShortcutAction::SpeakAgain:
        playCurrentWord();
        break;
    case ShortcutAction::Close:
        // The same way out as the close box: the unload runs.
        close();
        break;
    }
    return true;
}

// An arrow in a frame selects the neighbouring option in the frame's given
// order (not the one nearest on the screen) and clicks it, as choosing it with
// the mouse would.
bool FormMain::stepOption(QAbstractButton *option, bool forward)
{
    const std::span<const QLatin1StringView> order = option->parentWidget() == m_Frame1
                                                         ? std::span<const QLatin1StringView>(kReadingOptionOrder)
                                                         : kDisplayModeOrder;
    const QString name = option->objectName();
    const auto at =
        std::find_if(order.begin(), order.end(), [&name](QLatin1StringView entry) { return name == entry; });
    if (at == order.end())
        return false;
    const int next = neighbourOption(static_cast<int>(at - order.begin()), static_cast<int>(order.size()), forward);
    auto *target = findChild<QAbstractButton *>(order[static_cast<std::size_t>(next)]);
    if (!target)
        return false;
    target->setFocus(Qt::TabFocusReason);
    target->click();
    return true;
}

// Qt also activates the window when a message box closes or the learner comes
// back from another program; only a return from another window of this
// program counts as the window's Activate.
void FormMain::noteFocusWindow(QWindow *window)
{
    if (!window || window == windowHandle())
        return;
    if (window->type() != Qt::Window && window->type() != Qt::Dialog)
        return;
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels) {
        if (widget->windowHandle() == window) {
            if (!qobject_cast<QMessageBox *>(widget))
                m_otherWindowWasActive = true;
            return;
        }
    }
}

} // namespace lexivox::study_window

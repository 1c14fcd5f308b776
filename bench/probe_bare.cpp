// A bare Qt window of the study window's size, shown and closed the way the
// start-up benchmark closes the program: the least a start-up can cost.
// With --text it also shows the study window's three kinds of text (Latin,
// Chinese in the Kai face, the animation's Korean-capable face), which costs
// the font set-up any window with words on it pays.
#include "ShownProbe.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

QLabel *label(QWidget *parent, const QString &text, const QString &family, double points, int top)
{
    auto *l = new QLabel(text, parent);
    QFont font(family);
    font.setPointSizeF(points);
    l->setFont(font);
    l->setGeometry(20, top, 600, 120);
    return l;
}

} // namespace

int main(int argc, char *argv[])
{
    lexivox::bench::takeStepsOption(argc, argv);
    bool withText = false;
    for (int i = 1; i < argc; ++i)
        withText = withText || std::strcmp(argv[i], "--text") == 0;
    QApplication application(argc, argv);
    lexivox::bench::ShownProbe probe([](QWidget *) { return true; });
    application.installEventFilter(&probe);
    QWidget window;
    // The study window's client area, 15240 x 10365 twips.
    window.resize(1016, 691);
    window.setWindowTitle(QStringLiteral("Lexivox"));
    if (withText) {
        // The same faces the study window asks for, mapped the same way.
        QFont::insertSubstitution(QStringLiteral("楷体_GB2312"), QStringLiteral("AR PL KaitiM GB"));
        QFont::insertSubstitution(QStringLiteral("Dotum"), QStringLiteral("Baekmuk Dotum"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        label(&window, QStringLiteral("apple"), QStringLiteral("Arial"), 60, 20);
        label(&window, QStringLiteral("苹果"), QStringLiteral("楷体_GB2312"), 42, 160);
        label(&window, QStringLiteral("点击播放动画"), QStringLiteral("Dotum"), 48, 300);
    }
    window.show();
    return QApplication::exec();
}

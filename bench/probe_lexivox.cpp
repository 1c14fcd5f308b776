// The lexivox program as it starts from its own main(), with a probe that
// reports when the first word is on the screen, then (with --steps N) clicks
// "下一个" N times and closes the window. With --speak it speaks the word shown
// before it closes, so that the end of the process includes sound going down.
#include "study_window/FormMain.h"
#include "app/Program.h"
#include "ShownProbe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstring>

int main(int argc, char *argv[])
{
    const int steps = lexivox::bench::takeStepsOption(argc, argv);
    bool speak = false;
    if (argc > 1 && std::strcmp(argv[1], "--speak") == 0) {
        speak = true;
        for (int i = 1; i < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    QApplication application(argc, argv);
    using lexivox::study_window::FormMain;
    lexivox::bench::ShownProbe probe(
        [](QWidget *window) {
            const auto *form = qobject_cast<FormMain *>(window);
            return form && !form->LabelEnglish()->text().isEmpty();
        },
        [steps, speak](QWidget *window) {
            auto *form = static_cast<FormMain *>(window);
            for (int i = 0; i < steps; ++i) {
                form->cmdNext()->click();
                QCoreApplication::processEvents();
            }
            if (speak)
                form->playCurrentWord();
        });
    application.installEventFilter(&probe);
    return lexivox::app::runProgram(application);
}

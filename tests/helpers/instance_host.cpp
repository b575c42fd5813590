// The window program as the desktop starts it, for the tests of later starts that hand their command
// line over: the same start-up as the real program, on the program folder APPDIR, with a scripted
// desktop. It prints each message ("message <text>") and, whenever the task list changes, the list
// ("rows <path>\t<path>..."), with line breaks written as "\n". A line on standard input closes the
// window.
//
//   instance_host APPDIR [ARG...]
#include "core/tasks/tasklistmodel.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/windowprogram.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString& kind, QString text) {
    text.replace(u'\n', QStringLiteral("\\n"));
    std::printf("%s %s\n", qPrintable(kind), text.toUtf8().constData());
    std::fflush(stdout);
}

class PrintingDesktop : public FakeDesktop {
public:
    void message(QWidget* owner, const QString& text, const QString& caption, Icon icon) override {
        FakeDesktop::message(owner, text, caption, icon);
        printLine(QStringLiteral("message"), text);
    }
};

void printRows(const TaskListModel* model) {
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->caption(r);
    printLine(QStringLiteral("rows"), rows.join(u'\t'));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: instance_host APPDIR [ARG...]\n");
        return 2;
    }
    PrintingDesktop desktop;
    return RunWindowProgram(args[0], args.mid(1), &desktop, [](TMainForm& form) {
        const TaskListModel* model = form.taskModel();
        printRows(model);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, &form, [model] { printRows(model); });
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &form);
        QObject::connect(input, &QSocketNotifier::activated, &form, [&form, input] {
            input->setEnabled(false);
            form.close();
        });
    });
}

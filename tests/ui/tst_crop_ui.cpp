// The "Crop" row of a real main window's output grid: what the user types there becomes the selected
// task's crop, and "Auto" is measured by the real encoder at once, so the row shows the rectangle
// found before any run starts.

#include "core/arguments/autocrop.h"
#include "core/probing/probeclient.h"
#include "core/profiles/valuelistmodel.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QItemSelectionModel>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// The fake prober gives every source ten seconds, as long as the source made here.
struct Window {
    TestProgramDir dir{QStringLiteral(RW_FFMPEG), false, QStringLiteral(RW_FAKE_PROBER)};
    FakeDesktop desktop;
    std::unique_ptr<TMainForm> form;

    Window() {
        form = std::make_unique<TMainForm>(dir.path(), QStringList{}, &desktop);
        form->CreateDialogs();
        form->show();
        form->ProfileExt = QStringLiteral(".mp4");
    }
    ~Window() { form->hide(); }

    QString grid(const QString& key) const { return form->vleOutput->model()->valueOf(key); }
    const Task& task(int row) const { return form->taskModel()->storedTask(row); }

    // Text typed into the output grid's row, as the grid's editor hands it over.
    void type(int gridRow, const QString& text) {
        ValueListModel* model = form->vleOutput->model();
        QVERIFY(model->setData(model->index(gridRow, 1), text, Qt::EditRole));
    }
};

// A 2.39:1 test picture letterboxed into 640x360, ten seconds long.
QString MakeLetterbox(const QString& dir) {
    const QString path = dir + QStringLiteral("letterbox.mp4");
    QProcess ff;
    ff.start(QStringLiteral(RW_FFMPEG),
             {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x268:d=10:r=10", "-vf",
              "pad=640:360:0:46", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", path});
    return ff.waitForFinished(120000) && ff.exitCode() == 0 ? path : QString();
}

} // namespace

class TestCropUi : public QObject {
    Q_OBJECT

private slots:
    void gridRowChoosesTheCropAndShowsWhatAutoFound() {
        Window w;
        const QString source = MakeLetterbox(w.dir.userHome());
        QVERIFY(!source.isEmpty());
        w.form->AddTaskFile(source);
        w.form->EnableListButtons();
        QVERIFY(QTest::qWaitFor([&w] { return w.form->probeClient()->pendingCount() == 0; }, 30000));
        QItemSelectionModel* sel = w.form->ltvTask->selectionModel();
        sel->select(w.form->taskModel()->index(0, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.form->ltvTaskClick();
        QCOMPARE(w.grid("Crop"), QString()); // as the profile says

        int cropRow = -1;
        for (int r = 0; r < w.form->vleOutput->model()->rowCount(); ++r) {
            if (w.form->vleOutput->model()->key(r) == QLatin1String("Crop"))
                cropRow = r;
        }
        QVERIFY(cropRow >= 0);
        w.type(cropRow, QStringLiteral("auto"));
        QCOMPARE(w.task(0).crop, kCropAuto);
        QTRY_COMPARE_WITH_TIMEOUT(w.grid("Crop"), QStringLiteral("Auto (640:268:0:46)"), 60000);
        QCOMPARE(w.task(0).cropFound, QStringLiteral("640:268:0:46"));

        // A text that names no crop leaves the task's; the row shows it again.
        w.type(cropRow, QStringLiteral("left half"));
        QCOMPARE(w.task(0).crop, kCropAuto);
        QCOMPARE(w.grid("Crop"), QStringLiteral("Auto (640:268:0:46)"));

        w.type(cropRow, QStringLiteral("320:180:0:46"));
        QCOMPARE(w.task(0).crop, QStringLiteral("320:180:0:46"));
        QCOMPARE(w.task(0).cropFound, QString());
        w.type(cropRow, QStringLiteral("none"));
        QCOMPARE(w.task(0).crop, kCropNone);
        QCOMPARE(w.grid("Crop"), kCropNone);
    }
};

QTEST_MAIN(TestCropUi)
#include "tst_crop_ui.moc"

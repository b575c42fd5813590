// The main window as it starts: enabled states, caption, filter, profile list, the command line,
// dropped files, the resize rules and the buttons that only open something. Each window runs in a
// throw-away program folder with the real encoder, so the command-line files are really probed.
#include "core/files/ownfile.h"
#include "core/files/userfiles.h"
#include "core/profiles/valuelistmodel.h"
#include "core/run/runleftovers.h"
#include "core/settings/preferences.h"
#include "core/tasks/tasklistfile.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/valuelisteditor.h"
#include "support/clips.h"
#include "support/fakedesktop.h"
#include "support/hostilefiles.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSplitter>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace {

// Collects the caption of each task row, in row order, so a test can compare both which paths were
// added and the order they were added in with one QCOMPARE.
QStringList captions(const TMainForm& form) {
    QStringList out;
    for (int r = 0; r < form.taskModel()->rowCount(); ++r)
        out << form.taskModel()->caption(r);
    return out;
}

// Reads the widths of the task list's first four columns. These are the four columns the layout
// tests measure, and firstSizeShowsEverythingWhole reads one header caption for each of them.
QVector<int> columnWidths(const TMainForm& form) {
    QVector<int> widths;
    for (int i = 0; i < 4; ++i)
        widths << form.ltvTask->columnWidth(i);
    return widths;
}

// Succeeds only when the file opens and every byte is written, so a short write fails the calling
// QVERIFY. WriteOnly truncates an existing file. QFile closes when f goes out of scope, so the
// content is on disk before the test goes on.
bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Lets QTest data columns carry HostileFile values. hostileOwnFileCostsOneMessage_data adds such a
// column, and its test reads it back with QFETCH.
Q_DECLARE_METATYPE(HostileFile)

class TestMainFormStartup : public QObject {
    Q_OBJECT

    QTemporaryDir media_; // the clips the command line and the drops name
    // Absolute paths under media_. initTestCase sets them once, and every test then only reads
    // them.
    QString clip_, upperMpg_, flv_, noExt_, srt_, folder_;

    // The window gets the program folder, the command-line arguments and a pointer to the fake
    // desktop, which records its messages, folder dialogs and shell opens. Both dir and desktop
    // must outlive the returned window.
    std::unique_ptr<TMainForm> makeForm(TestProgramDir& dir, FakeDesktop& desktop,
                                        const QStringList& args = {}) {
        return std::make_unique<TMainForm>(dir.path(), args, &desktop);
    }

private slots:
    // Builds the shared media once for all tests. Real clips carry names with different
    // extensions, a text file stands in for a subtitle, and a folder holds two direct clips plus
    // one in a subfolder.
    void initTestCase() {
        QVERIFY(media_.isValid());
        const QString m = media_.path() + u'/';
        clip_ = MakeClip(m, QStringLiteral("a.avi"), 0.4);
        QVERIFY(!clip_.isEmpty());
        const QString mpg = MakeClip(m, QStringLiteral("b.mpg"), 0.4);
        QVERIFY(!mpg.isEmpty());
        upperMpg_ = m + QStringLiteral("B.MPG");
        // The rename leaves a real clip whose extension is upper case. The first commandLine row
        // expects that file to be accepted like a lower-case one.
        QVERIFY(QFile::rename(mpg, upperMpg_));
        flv_ = m + QStringLiteral("c.flv");
        noExt_ = m + QStringLiteral("noext");
        // The flv and extension-less files are byte copies of a real clip. Only their names
        // differ, so whether they are taken depends on the name alone.
        QVERIFY(QFile::copy(clip_, flv_));
        QVERIFY(QFile::copy(clip_, noExt_));
        srt_ = m + QStringLiteral("d.srt");
        QVERIFY(writeText(srt_, "1\n"));
        folder_ = m + QStringLiteral("folder");
        QVERIFY(QDir().mkpath(folder_ + QStringLiteral("/inner")));
        QVERIFY(QFile::copy(clip_, folder_ + QStringLiteral("/e.mov")));
        QVERIFY(QFile::copy(clip_, folder_ + QStringLiteral("/d.mp4")));
        QVERIFY(QFile::copy(clip_, folder_ + QStringLiteral("/inner/f.avi")));
        // The list mixes CRLF and LF endings and has an empty line. It names the upper-case clip,
        // a file that does not exist, and the folder. The "list file" row expects the clip and the
        // folder's two direct files, with only missing.avi reported.
        QVERIFY(writeText(m + QStringLiteral("list.TMP"),
                          (upperMpg_ + QStringLiteral("\r\n\r\n") + m + QStringLiteral("missing.avi\n") +
                           folder_ + QStringLiteral("\n"))
                              .toUtf8()));
    }

    // A window with no arguments and no preferences file: default version, default paths, an empty
    // task list and no messages.
    void startsIdleWithItsFixedTexts() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);

        QCOMPARE(form->windowTitle(), QStringLiteral("Reelwright V2.5"));
        QCOMPARE(form->AppDir, dir.path());
        QCOMPARE(form->edtOutputdir->text(), DefaultOutputFolder());
        // The file name is appended straight onto dir.path(), so the program folder path ends with
        // its separator.
        QCOMPARE(form->EncoderPath, dir.path() + QStringLiteral("wmaspi.dll"));
        QCOMPARE(form->HelpFilePath, dir.path() + QStringLiteral("Reelhelp.html"));
        QCOMPARE(form->InputMask, InputMask());
        QCOMPARE(form->OpenDialogFilterText, OpenDialogFilter());
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->taskModel()->rowCount(), 0);
        // The design widths, the "Size" column wider when the font needs it for a frame size with its
        // aspect ratios.
        QCOMPARE(columnWidths(*form), form->FirstColumnWidths);
        QCOMPARE(form->FirstColumnWidths[0], 260);
        QCOMPARE(form->FirstColumnWidths[1], 90);
        QVERIFY(form->FirstColumnWidths[2] >= 80);
        QCOMPARE(form->FirstColumnWidths[3], 100);
        QVERIFY(form->panBottomLeft->isHidden());
        QVERIFY(!form->panBottomCenter->isHidden());
        QVERIFY(desktop.messages.isEmpty());

        // Only the two add buttons, Settings, About and Help can be used.
        const QVector<QPair<QToolButton*, bool>> states = {
            {form->tbtnAddFile, true}, {form->tbtnAddDir, true},  {form->tbtnUp, false},
            {form->tbtnDown, false},   {form->tbtnRemove, false}, {form->tbtnClear, false},
            {form->tbtnStart, false},  {form->tbtnStop, false},   {form->tbtnSetting, true},
            {form->tbtnAbout, true},   {form->tbtnHelp, true}};
        // QVERIFY2 prints the object name, so a failure says which button had the wrong state.
        for (const auto& [button, enabled] : states)
            QVERIFY2(button->isEnabled() == enabled, qPrintable(button->objectName()));
    }

    // Walks the toolbar's actions in order, skipping separators. Each must be backed by a
    // QToolButton of the same size, whose tooltip and accessible name both equal the expected
    // hint.
    void toolBarShowsItsHintsInOrder() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        QStringList hints, names, objects;
        for (QAction* action : form->Toolbar1->actions()) {
            if (action->isSeparator())
                continue;
            auto* button = qobject_cast<QToolButton*>(form->Toolbar1->widgetForAction(action));
            QVERIFY(button);
            QCOMPARE(button->size(), QSize(56, 54));
            hints << button->toolTip();
            names << button->accessibleName();
            objects << button->objectName();
        }
        const QStringList expected = {"Add Video Files", "Add Directory", "Move Up", "Move Down",
                                      "Remove",          "Clear",         "Start",   "Stop",
                                      "Pause",           "Settings",      "About",   "Help"};
        QCOMPARE(hints, expected);
        QCOMPARE(names, expected);
        QCOMPARE(objects,
                 (QStringList{"tbtnAddFile", "tbtnAddDir", "tbtnUp", "tbtnDown", "tbtnRemove", "tbtnClear",
                              "tbtnStart", "tbtnStop", "tbtnPause", "tbtnSetting", "tbtnAbout", "tbtnHelp"}));
        QCOMPARE(form->Toolbar1->height(), 75);
        // Laid out on screen the bar keeps its height, and the rest of the window starts below it.
        form->show();
        // Waiting for exposure makes the layout run, so the heights below are the ones laid out on
        // screen, not the sizes at construction.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->Toolbar1->height(), 75);
        // A y of 75 equals the toolbar's height, so nothing sits between the bar and the central
        // widget.
        QCOMPARE(form->centralWidget()->y(), 75);
        QCOMPARE(form->panPreview->height(), 177);
        form->hide();
    }

    void captionFollowsTheVersionKey() {
        TestProgramDir dir;
        // A Version key in the program folder's Preferences.ini replaces the default version. The
        // value is taken as it is, letter suffix included, in both VersionText and the title.
        QVERIFY(writeText(dir.path() + QStringLiteral("Preferences.ini"), "[Main]\r\nVersion=3.1b\r\n"));
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        QCOMPARE(form->VersionText, QStringLiteral("3.1b"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Reelwright V3.1b"));
    }

    // A directory created at the preferences path makes every read of it fail.
    void unreadablePreferencesAreReportedNotFatal() {
        TestProgramDir dir;
        QVERIFY(QDir().mkpath(PreferencesFilePath(dir.path())));
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        // CreateDialogs runs before show, so both the dialogs and the window read the preferences.
        // The single message then shows that the failure is reported only once. The title falls
        // back to the default version.
        form->CreateDialogs();
        form->show(); // the dialog's and the window's reads both fail: one message
        QCOMPARE(form->windowTitle(), QStringLiteral("Reelwright V2.5"));
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages[0].text.contains(QStringLiteral("Preferences.ini")));
        QCOMPARE(desktop.messages[0].caption, QStringLiteral("Reelwright"));
        // The message uses the warning icon.
        QCOMPARE(desktop.messages[0].icon, Desktop::Icon::Warning);
    }

    // A preferences file that is not text (here a NUL first) gives the defaults, is never written
    // over, and the one save at exit says so, naming the file.
    void preferencesThatAreNotTextAreLeftAsTheyAre() {
        // The Version and Output Path keys sit after the NUL and must both be ignored. VersionText
        // and the output folder stay at their defaults.
        TestProgramDir dir;
        const QString ini = dir.path() + QStringLiteral("Preferences.ini");
        const QByteArray bytes = QByteArray(1, '\0') + "[Main]\r\nVersion=9\r\nOutput Path=/elsewhere/\r\n";
        QVERIFY(writeText(ini, bytes));
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->VersionText, QStringLiteral("2.5"));
        QCOMPARE(form->edtOutputdir->text(), DefaultOutputFolder());
        // No message while reading: the file is only reported when closing tries to save.
        QCOMPARE(desktop.messages.size(), 0);
        form->close();
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY2(
            desktop.messages[0].text.startsWith(QStringLiteral("Cannot write ") + ini + QStringLiteral(": ")),
            qPrintable(desktop.messages[0].text));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reading the file back and comparing it byte for byte shows the save at close did not
        // touch it.
        QCOMPARE(f.readAll(), bytes);
    }

    void profileListHoldsTheCatalogueWithNoneChosen() {
        // Profile files of both extension cases, a .txt file and a directory named like a profile.
        TestProgramDir dir(QStringLiteral(RW_FFMPEG), false);
        for (const char* name : {"b.cvp", "A.CVP", "notes.txt"})
            QVERIFY(writeText(dir.profilesDir() + QLatin1String(name), "[Main]\r\nType=mp4\r\n"));
        QVERIFY(QDir().mkdir(dir.profilesDir() + QStringLiteral("folder.cvp")));
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        QStringList items;
        for (int i = 0; i < form->cmbProfile->count(); ++i)
            items << form->cmbProfile->itemText(i);
        // The result "A", "b" shows several rules at once. The extension is matched without regard
        // to case and stripped from the name. The .txt file and the folder.cvp directory are left
        // out.
        QCOMPARE(items, (QStringList{"A", "b"}));
        // An index of -1 means the box lists the profiles but none is selected.
        QCOMPARE(form->cmbProfile->currentIndex(), -1);
    }

    // Each row gives the arguments, the captions expected in the list, and the paths that must
    // appear in the one report message.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("notAdded"); // named in one message
        const QString m = media_.path() + u'/';
        const QString f = folder_ + u'/';
        QTest::newRow("files in order, upper-case extension")
            << QStringList{upperMpg_, clip_} << QStringList{upperMpg_, clip_} << QStringList{};
        QTest::newRow("other types and no extension reported")
            << QStringList{flv_, noExt_, srt_, clip_} << QStringList{flv_, clip_}
            << QStringList{noExt_, srt_};
        QTest::newRow("missing entries reported")
            << QStringList{m + "missing.avi", clip_} << QStringList{clip_} << QStringList{m + "missing.avi"};
        QTest::newRow("folder adds its own files")
            << QStringList{folder_} << QStringList{f + "d.mp4", f + "e.mov"} << QStringList{};
        // When the first argument is a list file, clip_ after it is neither added nor reported.
        // The empty line in the list adds nothing.
        QTest::newRow("list file, rest ignored")
            << QStringList{m + "list.TMP", clip_} << QStringList{upperMpg_, f + "d.mp4", f + "e.mov"}
            << QStringList{m + "missing.avi"};
        // gone.tmp does not exist, yet it is treated as a list file even though its extension is
        // lower case, unlike list.TMP. Because it cannot be read, nothing is added, not even
        // clip_.
        QTest::newRow("unreadable list file")
            << QStringList{m + "gone.tmp", clip_} << QStringList{} << QStringList{m + "gone.tmp"};
        // Relative to the working folder, which the test sets to the media folder.
        QTest::newRow("relative paths made absolute")
            << QStringList{"a.avi", "./folder/../a.avi", "folder"}
            << QStringList{clip_, f + "d.mp4", f + "e.mov"} << QStringList{};
    }

    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, notAdded);
        TestProgramDir dir;
        FakeDesktop desktop;
        const QString working = QDir::currentPath();
        // The working folder is changed only for the constructor, which resolves relative
        // arguments. It is restored right after so later tests do not depend on it.
        QVERIFY(QDir::setCurrent(media_.path()));
        auto form = makeForm(dir, desktop, args);
        QVERIFY(QDir::setCurrent(working));
        QCOMPARE(captions(*form), expected);
        // Start and Clear become usable exactly when at least one task was added.
        QCOMPARE(form->tbtnStart->isEnabled(), !expected.isEmpty());
        QCOMPARE(form->tbtnClear->isEnabled(), !expected.isEmpty());
        // However many paths are refused, there is at most one message.
        QCOMPARE(desktop.messages.size(), notAdded.isEmpty() ? 0 : 1);
        for (const QString& name : notAdded)
            QVERIFY2(desktop.messages[0].text.contains(name), qPrintable(desktop.messages[0].text));
        if (!expected.isEmpty())
            QTRY_VERIFY(!form->taskModel()->subItem(0, 0).isEmpty()); // probed: a length text
    }

    void dropsAddFilesAndFolders() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        // The mime data is created on the heap and deleted at the end of the test. Both events use
        // it without taking ownership, so it must stay alive through the drop.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(folder_), QUrl::fromLocalFile(srt_), QUrl::fromLocalFile(clip_),
                       QUrl::fromLocalFile(noExt_), QUrl(QStringLiteral("https://example.invalid/x.avi"))});
        // A drop reaches the widget that accepted the drag's entry.
        const auto drop = [&] {
            QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(100, 150), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &event);
        };

        drop();
        const QString f = folder_ + u'/';
        // The folder's two direct files come first, then clip_, matching the order of the URLs.
        // The subfolder's file, the subtitle, the extension-less file and the web address add
        // nothing.
        QCOMPARE(captions(*form), (QStringList{f + "d.mp4", f + "e.mov", clip_}));
        // The files that were not taken are named in one message.
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages[0].text.contains(srt_) && desktop.messages[0].text.contains(noExt_));
        // After the drop, Up and Start can be used.
        QVERIFY(form->tbtnUp->isEnabled() && form->tbtnStart->isEnabled());
        delete data;
    }

    void widerWindowWidensColumnsByTheirShares() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Waits until the form's recorded list width matches the laid-out width. That way the
        // later resize is measured from a settled starting point.
        QTRY_COMPARE(form->ListWidth, form->ltvTask->width());
        const QVector<int> before = columnWidths(*form);
        const int profileWidth = form->panProfile->width();
        const int listWidth = form->ltvTask->width();
        form->resize(form->width() + 100, form->height());
        QTRY_COMPARE(form->ltvTask->width(), listWidth + 100);
        // The list grows by exactly 100 pixels. The column gains of 49, 17, 15 and 19 also add up
        // to 100, so the whole increase is shared out.
        QCOMPARE(columnWidths(*form),
                 (QVector<int>{before[0] + 49, before[1] + 17, before[2] + 15, before[3] + 19}));

        // The bottom strips follow panMain, with their right-hand controls kept at the edge.
        const int w = form->panMain->width();
        QCOMPARE(form->panBottomCenter->width(), w);
        // The settings button sits 90 pixels in from the right edge. The profile box ends 83
        // pixels short of that button's left edge, and the same 83-pixel gap separates the output
        // field from the browse button, which sits 85 pixels further left. All of them move with
        // the width.
        QCOMPARE(form->bbtnSetting->x(), w - 90);
        QCOMPARE(form->cmbProfile->width(), w - 90 - 83);
        QCOMPARE(form->bbtnBrowser->x(), w - 90 - 85);
        QCOMPARE(form->edtOutputdir->width(), w - 90 - 85 - 83);
        QCOMPARE(form->panBottomLeft->width(), w);
        // The total progress bar leaves 27 plus 123 pixels of the strip's width to the controls
        // around it.
        QCOMPARE(form->pgbTotal->width(), w - 27 - 123);

        // Fixed heights: a taller window gives the extra room to the list and the profile box.
        QCOMPARE(form->panPreview->height(), 177);
        QCOMPARE(form->panBottom->height(), 77);
        const int listHeight = form->ltvTask->height();
        form->resize(form->width(), form->height() + 60);
        // All 60 extra pixels go to the list's height, while the preview keeps its fixed 177
        // pixels.
        QTRY_COMPARE(form->ltvTask->height(), listHeight + 60);
        QCOMPARE(form->panPreview->height(), 177);
        QCOMPARE(form->panProfile->width(), profileWidth);
        form->hide();
    }

    // At its first size nothing is cut: every column of the list lies in view with its caption and a
    // typical value whole, every key and every choice of the profile box is shown whole, and the
    // progress strip's top line fits.
    void firstSizeShowsEverythingWhole() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const int profile = form->cmbProfile->findText(QStringLiteral("MP4 - H.264 AAC"));
        QVERIFY(profile >= 0);
        // Setting the index and then calling cmbProfileChange explicitly makes the value grids
        // hold this profile's keys and choices before they are measured.
        form->cmbProfile->setCurrentIndex(profile);
        form->cmbProfileChange();

        QTreeView* list = form->ltvTask;
        const QFontMetrics listFont(list->font());
        // One typical value for each of the four columns, in column order, including a long
        // frame-size text.
        const QStringList samples{QStringLiteral("clip.avi"), QStringLiteral("00:00:00"),
                                  QStringLiteral("1920x1080 [SAR 1:1 DAR 16:9]"), QStringLiteral("Converting")};
        int columns = 0;
        for (int i = 0; i < 4; ++i) {
            const int width = list->columnWidth(i);
            columns += width;
            const QString caption = form->taskModel()->headerData(i, Qt::Horizontal).toString();
            // Each column must fit both its header caption and its sample value, with 8 pixels to
            // spare.
            QVERIFY2(list->header()->fontMetrics().horizontalAdvance(caption) + 8 <= width, qPrintable(caption));
            QVERIFY2(listFont.horizontalAdvance(samples[i]) + 8 <= width, qPrintable(samples[i]));
        }
        // The four columns together must fit in the viewport, so at the first size no column is
        // pushed out of view.
        QVERIFY2(columns <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(columns).arg(list->viewport()->width())));

        for (ValueListEditor* grid : {form->vleOutput, form->vleVideo, form->vleAudio, form->vleAdvanced}) {
            const QFontMetrics gridFont(grid->font());
            ValueListModel* model = grid->model();
            QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) <= grid->viewport()->width());
            for (int r = 0; r < model->rowCount(); ++r) {
                QVERIFY2(gridFont.horizontalAdvance(model->key(r)) + 6 <= grid->columnWidth(0),
                         qPrintable(model->key(r)));
                // The current value is added to the pick list, so whichever is wider is the one
                // checked against the value column.
                const QStringList choices = model->pickList(r) << model->value(r);
                for (const QString& choice : choices)
                    QVERIFY2(gridFont.horizontalAdvance(choice) + 6 <= grid->columnWidth(1), qPrintable(choice));
            }
        }
        // The longest choices any shipped profile offers.
        const QFontMetrics gridFont(form->vleAdvanced->font());
        for (const QString& choice : {QStringLiteral("All audio and subtitles"), QStringLiteral("Tone-map to SDR (8-bit)")})
            QVERIFY2(gridFont.horizontalAdvance(choice) + 6 <= form->vleAdvanced->columnWidth(1), qPrintable(choice));

        // The remaining-time label must end inside the bottom-left strip. The settings button must
        // not overlap the profile box.
        QVERIFY(form->labRemaining->geometry().right() < form->panBottomLeft->width());
        QVERIFY(form->bbtnSetting->x() >= form->cmbProfile->geometry().right());
        form->hide();
    }

    // Size, place, the profile box's width, the preview's height and the column widths come back at
    // the next start, from a file in the user's state folder (never the program folder).
    void sizeAndLayoutAreRemembered() {
        TestProgramDir dir;
        FakeDesktop desktop;
        QSize size;
        // These hold the first window's layout as it closes, so the second window can be compared
        // with it.
        int profileWidth = 0, previewHeight = 0;
        QVector<int> widths;
        {
            auto form = makeForm(dir, desktop);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            const QSize first = form->size();
            form->resize(first.width() + 120, first.height() + 60);
            QTRY_COMPARE(form->size(), QSize(first.width() + 120, first.height() + 60));
            // A left-button move to the left of the bar widens the profile box, as
            // splitterDragMovesTheProfileEdge shows.
            QMouseEvent drag(QEvent::MouseMove, QPointF(-20, 5), form->panSplitter->mapToGlobal(QPointF(-20, 5)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form->panSplitter, &drag);
            QTRY_VERIFY(form->panProfile->width() > 200);
            form->ltvTask->setColumnWidth(0, form->ltvTask->columnWidth(0) - 30);
            // The preview is the second pane of profileSplitter, so moving 40 pixels from it to
            // the first pane must leave the preview exactly 40 pixels shorter.
            const QList<int> split = form->profileSplitter->sizes();
            form->profileSplitter->setSizes({split[0] + 40, split[1] - 40});
            QTRY_COMPARE(form->panPreview->height(), split[1] - 40);
            // Processes pending layout events so the values read next are the ones the form will
            // save.
            QCoreApplication::processEvents();
            size = form->size();
            profileWidth = form->panProfile->width();
            previewHeight = form->panPreview->height();
            widths = columnWidths(*form);
            // close must return true, meaning the window accepted closing, so its layout is saved
            // before the window is destroyed.
            QVERIFY(form->close());
        }
        // The saved layout is a file named window in the user's state folder, and no such file
        // appears in the program folder.
        QVERIFY(QFileInfo(UserFiles::StateDir(dir.path()) + QStringLiteral("window")).isFile());
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("window")));

        auto form = makeForm(dir, desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // QTRY is used because the restored size and preview height can be applied after the
        // window is first shown.
        QTRY_COMPARE(form->size(), size);
        QCOMPARE(form->panProfile->width(), profileWidth);
        QTRY_COMPARE(form->panPreview->height(), previewHeight);
        QCOMPARE(columnWidths(*form), widths);
        form->hide();
    }

    // The x position is relative to the splitter bar, and change is how much the profile box's
    // minimum width should move.
    void splitterDragMovesTheProfileEdge_data() {
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("change"); // of the profile box's width
        QTest::newRow("left drag leftwards widens")
            << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers() << -20 << 25;
        QTest::newRow("left drag rightwards narrows")
            << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers() << 30 << -25;
        QTest::newRow("on the bar itself")
            << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers() << 0 << 0;
        QTest::newRow("with shift") << Qt::MouseButtons(Qt::LeftButton)
                                    << Qt::KeyboardModifiers(Qt::ShiftModifier) << 30 << 0;
        // Holding a second button, or a modifier as in the row before, cancels the effect, even
        // when the move would otherwise count.
        QTest::newRow("two buttons") << Qt::MouseButtons(Qt::LeftButton | Qt::RightButton)
                                     << Qt::KeyboardModifiers() << 30 << 0;
    }

    void splitterDragMovesTheProfileEdge() {
        QFETCH(Qt::MouseButtons, buttons);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, x);
        QFETCH(int, change);
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The profile box starts at least as wide as designed.
        const int width = form->panProfile->width();
        QVERIFY(width >= 200);
        // A move event with NoButton as its button but with buttons held, the way a drag in
        // progress reports the mouse moving.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), form->panSplitter->mapToGlobal(QPointF(x, 5)),
                         Qt::NoButton, buttons, modifiers);
        QCoreApplication::sendEvent(form->panSplitter, &move);
        // The drag's effect is read from the profile box's minimum width rather than its current
        // width.
        QCOMPARE(form->panProfile->minimumWidth(), width + change);
        form->hide();
    }

    // A trailing separator is added only when the chosen path lacks one, so the root and an
    // already-ended path stay as they are.
    void browsePutsTheFolderWithOneSeparator_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("folder") << "/out"
                                << "/out/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("already ended") << "/media/x/"
                                       << "/media/x/";
    }

    void browsePutsTheFolderWithOneSeparator() {
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        // The fake desktop gives the queued answer to the next folder dialog. Its title is
        // recorded and checked.
        desktop.folderAnswers.enqueue(chosen);
        form->bbtnBrowser->click();
        QCOMPARE(desktop.folderTitles, QStringList{"Select the output directory."});
        QCOMPARE(form->edtOutputdir->text(), shown);

        // With no answer queued, the dialog comes back empty, which the test treats as a cancel.
        form->bbtnBrowser->click(); // cancelled: the text stays
        QCOMPARE(form->edtOutputdir->text(), shown);
    }

    void openAndHelpHandTheirPathToTheDesktop() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);

        // This output folder does not exist, so Open reports it instead of handing it to the
        // desktop.
        form->edtOutputdir->setText(dir.path() + QStringLiteral("nowhere/"));
        form->bbtnOpen->click();
        QVERIFY(desktop.shellOpened.isEmpty());
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages[0].text.contains(dir.path() + QStringLiteral("nowhere/")));

        // The help file has not been written yet at this point.
        form->tbtnHelp->click(); // the manual is missing: said, not handed on
        QVERIFY(desktop.shellOpened.isEmpty());
        QCOMPARE(desktop.messages.size(), 2);
        QVERIFY(desktop.messages[1].text.contains(form->HelpFilePath));

        QVERIFY(writeText(form->HelpFilePath, "<html></html>"));
        desktop.messages.clear();
        form->edtOutputdir->setText(dir.profilesDir()); // an existing folder, passed on unchanged
        form->bbtnOpen->click();
        form->tbtnHelp->click();
        // Both paths reach the desktop unchanged and in click order.
        QCOMPARE(desktop.shellOpened,
                 (QStringList{dir.profilesDir(), dir.path() + QStringLiteral("Reelhelp.html")}));
        QVERIFY(desktop.messages.isEmpty());

        // Nothing on the desktop can show them.
        desktop.shellOpenWorks = false;
        form->bbtnOpen->click();
        form->tbtnHelp->click();
        QCOMPARE(desktop.messages.size(), 2);
        QVERIFY(desktop.messages[0].text.contains(dir.profilesDir()));
        QVERIFY(desktop.messages[1].text.contains(form->HelpFilePath));
    }

    void missingEncoderIsSaidOnceAtStart_data() {
        QTest::addColumn<bool>("deadLink");
        QTest::newRow("no encoder") << false;
        QTest::newRow("dead link") << true;
    }
    void missingEncoderIsSaidOnceAtStart() {
        QFETCH(bool, deadLink);
        TestProgramDir dir;
        // The encoder file is removed. In the dead-link row a symbolic link to a path that does
        // not exist is put in its place, so a dangling link counts as missing too.
        QVERIFY(QFile::remove(dir.encoderPath()));
        if (deadLink)
            QVERIFY(QFile::link(dir.path() + QStringLiteral("gone/ffmpeg"), dir.encoderPath()));
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->CreateDialogs();
        form->show();
        // The missing encoder is reported once, when the window is shown. The message carries an
        // install hint. Closing the window adds no second message.
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages[0].text.contains(QStringLiteral("ffmpeg is missing")));
        QVERIFY(desktop.messages[0].text.contains(QStringLiteral("sudo apt install ffmpeg")));
        form->close();
        QCOMPARE(desktop.messages.size(), 1);
    }

    // An installed program: preferences and the user's profiles live in the user's folders, the
    // catalogue joins both, the first run picks the everyday profile and the videos folder, and the
    // program folder is never written.
    void userFilesLiveOutsideTheProgramFolder() {
        TestProgramDir dir;
        // The user's profile folder must lie under the test's home folder, outside the program
        // folder.
        const QString own = UserFiles::UserProfileDir(dir.path());
        QVERIFY(own.startsWith(dir.userHome()));
        QVERIFY(QDir().mkpath(own));
        // One own profile, and one that stands in for a shipped one.
        QVERIFY(QFile::copy(dir.profilesDir() + QStringLiteral("MP4 - H.264 AAC.cvp"),
                            own + QStringLiteral("Mine.cvp")));
        QVERIFY(writeText(own + QStringLiteral("MP4 - H.264 AAC.cvp"), "[Main]\r\nType=m4v\r\nPara=0\r\n"));
        // The program folder's entries are listed before the start, to prove afterwards that
        // running and saving add nothing there.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        FakeDesktop desktop;
        {
            auto form = makeForm(dir, desktop);
            form->CreateDialogs();
            form->show();
            QStringList items;
            for (int i = 0; i < form->cmbProfile->count(); ++i)
                items << form->cmbProfile->itemText(i);
            QCOMPARE(items.count(QStringLiteral("MP4 - H.264 AAC")), 1);
            QVERIFY(items.contains(QStringLiteral("Mine")));
            // The count is the shipped profiles plus Mine. The MP4 name is counted only once, so a
            // user file with a shipped profile's name replaces it instead of adding a second
            // entry.
            QCOMPARE(items.size(), QDir(dir.profilesDir()).entryList({"*.cvp"}).size() + 1);
            QCOMPARE(form->cmbProfile->currentText(), QStringLiteral("MP4 - H.264 AAC"));
            // The chosen profile's extension comes from the user's file, so its settings, not the
            // shipped file's, are in use.
            QCOMPARE(form->ProfileExt, QStringLiteral(".m4v")); // the user's file won
            QCOMPARE(form->edtOutputdir->text(), DefaultOutputFolder());
            form->cmbProfile->setCurrentIndex(form->cmbProfile->findText(QStringLiteral("Mine")));
            form->edtOutputdir->setText(QStringLiteral("/videos/mine/"));
            // Closing saves the chosen profile and output folder to the preferences in the user's
            // folders.
            form->close();
        }
        QVERIFY(desktop.messages.isEmpty());
        QVERIFY(QFileInfo(PreferencesFilePath(dir.path())).isFile());
        QVERIFY(PreferencesFilePath(dir.path()).startsWith(dir.userHome()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

        // The next start finds what was kept.
        auto again = makeForm(dir, desktop);
        again->CreateDialogs();
        again->show();
        QCOMPARE(again->cmbProfile->currentText(), QStringLiteral("Mine"));
        QCOMPARE(again->edtOutputdir->text(), QStringLiteral("/videos/mine/"));
        again->close();
    }

    // For each value label, the accessible name equals the shown text and follows later changes to
    // it, while the description is never empty.
    void valueLabelsAreHeardByTheirText() {
        TestProgramDir dir;
        FakeDesktop desktop;
        auto form = makeForm(dir, desktop);
        form->show();
        for (QLabel* label : {form->labElapsed, form->labRemaining, form->labCurProgress,
                              form->labTotalProgress, form->labPreviewTime, form->labConvertingFile}) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(label);
            QVERIFY(item);
            QCOMPARE(item->text(QAccessible::Name), label->text());
            label->setText(QStringLiteral("00:01:02"));
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("00:01:02"));
            QVERIFY(!item->text(QAccessible::Description).isEmpty()); // its role
        }
        form->hide();
    }

    // A pipe, a link to a device or an oversized file at one of the program's own paths: the window
    // still comes up at once, says so in one message naming the file (where start-up reads it), and
    // closes without writing onto it.
    void hostileOwnFileCostsOneMessage_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<HostileFile>("kind");
        QTest::addColumn<bool>("reported");
        const QList<QPair<const char*, HostileFile>> kinds = {{"pipe", HostileFile::Pipe},
                                                              {"link to /dev/zero", HostileFile::DeviceLink},
                                                              {"oversized", HostileFile::Oversized}};
        for (const auto& [name, kind] : kinds) {
            const bool oversized = kind == HostileFile::Oversized;
            QTest::addRow("preferences, %s", name) << "preferences" << kind << true;
            // "version" is the Preferences.ini in the program folder, the file
            // captionFollowsTheVersionKey reads.
            QTest::addRow("program folder's preferences, %s", name) << "version" << kind << true;
            // Only a regular file stands in for a shipped profile; anything else is not one.
            QTest::addRow("own profile, %s", name) << "profile" << kind << oversized;
            QTest::addRow("list file, %s", name) << "list" << kind << true;
            QTest::addRow("task list, %s", name) << "task list" << kind << true;
            // Read when a run starts, not at start-up.
            QTest::addRow("temporary record, %s", name) << "record" << kind << false;
        }
    }

    void hostileOwnFileCostsOneMessage() {
        QFETCH(QString, which);
        QFETCH(HostileFile, kind);
        QFETCH(bool, reported);
        TestProgramDir dir;
        const QString state = UserFiles::StateDir(dir.path());
        // Each target name maps to the file's path and the size cap the program applies to it.
        // PlantHostileFile is given that cap.
        const QMap<QString, QPair<QString, qint64>> paths = {
            {"preferences", {PreferencesFilePath(dir.path()), OwnFile::kPreferencesCap}},
            {"version", {dir.path() + "Preferences.ini", OwnFile::kPreferencesCap}},
            {"profile",
             {UserFiles::UserProfileDir(dir.path()) + "MP4 - H.264 AAC.cvp", OwnFile::kProfileCap}},
            {"list", {dir.userHome() + "list.tmp", OwnFile::kInputListCap}},
            {"task list", {state + TaskListFileName(), OwnFile::kTaskListCap}},
            {"record", {TempRecord(state).filePath(), OwnFile::kTempRecordCap}}};
        const auto [path, cap] = paths.value(which);
        QVERIFY(PlantHostileFile(kind, path, cap));
        // The fingerprint taken before start-up is compared after close, to show the file was left
        // as it was.
        const QString before = Fingerprint(path);

        FakeDesktop desktop;
        QElapsedTimer clock;
        clock.start();
        {
            // Only the list file needs a command-line argument to be read at start-up.
            auto form = makeForm(dir, desktop, which == "list" ? QStringList{path} : QStringList{});
            form->CreateDialogs();
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            // The window must be exposed within five seconds, so no hostile file may block
            // start-up.
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            form->close();
        }
        // Reported rows must give exactly one message naming the path. Rows not reported must give
        // none.
        QCOMPARE(desktop.messages.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY2(desktop.messages[0].text.contains(path), qPrintable(desktop.messages[0].text));
        // A task list too large is set aside as a damaged one is; nothing else moves.
        if (which != "task list" || kind != HostileFile::Oversized)
            QCOMPARE(Fingerprint(path), before);
    }
};

QTEST_MAIN(TestMainFormStartup)
#include "tst_mainform_startup.moc"

// The preview pane against the real media framework, offscreen: the button cases and the state
// table, the seek bar's read-out, and a file that cannot be played.
#include "core/text/tasktext.h"
#include "gui/mainwindow/mainform.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

// Each test slot builds its own Window, so player state never carries over between cases; only the
// two clips made in initTestCase are shared.
class TestPreview : public QObject {
    Q_OBJECT

    QTemporaryDir videos;
    // Paths of the two six-second clips written by initTestCase; an empty path means MakeClip
    // failed, and initTestCase rejects that before any case runs.
    QString clipA, clipB;

    // Members are built in declaration order and destroyed in reverse, so dir and desktop exist
    // before the form that is given their path and address, and they outlive it.
    struct Window {
        TestProgramDir dir{QStringLiteral(RW_FFMPEG), false};
        FakeDesktop desktop;
        std::unique_ptr<TMainForm> form;
        explicit Window(const QStringList& files) {
            form = std::make_unique<TMainForm>(dir.path(), files, &desktop);
            form->show();
        }
        // The form's player stays null until Play has something to play, as
        // playWithEmptyListDoesNothing checks, so callers must not dereference it before that.
        QMediaPlayer* player() const { return form->FilterGraph; }
        // Select | Rows adds the row to the current selection instead of replacing it, so two
        // calls leave both rows selected.
        void select(int row) const {
            form->ltvTask->selectionModel()->select(form->taskModel()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };

    // Both conditions are required: the state alone would not show that the clip is actually
    // advancing. It returns false after 10 s instead of failing, so each caller wraps it in
    // QVERIFY.
    static bool waitPlaying(QMediaPlayer* p) {
        return QTest::qWaitFor(
            [p] { return p->playbackState() == QMediaPlayer::PlayingState && p->position() > 0; }, 10000);
    }

private slots:
    void initTestCase() {
        QVERIFY(videos.isValid());
        // The last argument is the clip length in seconds; the end read-out "00:00:06" and the
        // seek bar maximum of 6 below depend on it.
        clipA = MakeClip(videos.path(), QStringLiteral("a.mp4"), 6);
        clipB = MakeClip(videos.path(), QStringLiteral("b.mp4"), 6);
        QVERIFY(!clipA.isEmpty() && !clipB.isEmpty());
    }

    void playWithEmptyListDoesNothing() {
        Window w({});
        w.form->sbtnPlayClick();
        w.form->sbtnPauseClick();
        w.form->sbtnStopClick();
        // With an empty list none of the three buttons creates a player, and the read-out keeps
        // its zero text.
        QVERIFY(!w.player());
        QCOMPARE(w.form->labPreviewTime->text(), QStringLiteral("00:00:00"));
    }

    void playWithoutSelectionPlaysTheFirstRow() {
        Window w({clipA, clipB});
        QVERIFY(w.form->selectedRows().isEmpty());
        w.form->sbtnPlayClick();
        // Play with nothing selected selects row 0 itself, so the selection afterwards shows which
        // file was chosen.
        QCOMPARE(w.form->selectedRows(), QVector<int>{0});
        QVERIFY(w.player());
        QCOMPARE(w.player()->source().toLocalFile(), clipA);
        QVERIFY(waitPlaying(w.player()));
    }

    void severalSelectedPlaysTheTopmost() {
        Window w({clipA, clipB});
        // Row 1 is selected before row 0, so the topmost row wins by position, not by the order of
        // selection.
        w.select(1);
        w.select(0);
        w.form->ltvTaskDblClick();
        QCOMPARE(w.player()->source().toLocalFile(), clipA);
    }

    void pauseTwiceResumesAtTheSamePosition() {
        Window w({clipA});
        w.form->sbtnPlayClick();
        QVERIFY(waitPlaying(w.player()));
        w.form->sbtnPauseClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PausedState);
        // The position is read only after the state reports paused; a 300 ms wait must then leave
        // it unchanged.
        const qint64 at = w.player()->position();
        QTest::qWait(300);
        QCOMPARE(w.player()->position(), at);
        w.form->sbtnPauseClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PlayingState);
        // Resuming continues from the paused position: not earlier, and less than 2 s later, which
        // rules out a restart from zero.
        QVERIFY(w.player()->position() >= at);
        QVERIFY(w.player()->position() < at + 2000);
    }

    void stopThenPauseDoesNothingAndPlayStartsOver() {
        Window w({clipA});
        w.form->sbtnPlayClick();
        QVERIFY(waitPlaying(w.player()));
        // Playing past 1000 ms first makes the final check meaningful: a position under 1000 after
        // Play can then only come from starting over.
        QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() > 1000, 10000);
        w.form->sbtnStopClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::StoppedState);
        // After Stop, Pause / Resume must not start playback; 200 ms gives a wrongly started
        // player time to change state.
        w.form->sbtnPauseClick();
        QTest::qWait(200);
        QCOMPARE(w.player()->playbackState(), QMediaPlayer::StoppedState);
        w.form->sbtnPlayClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PlayingState);
        QVERIFY(w.player()->position() < 1000);
    }

    // The player stops by itself at the end; the pane keeps the file playing there: seek bar and
    // read-out stay at the end, Pause / Resume pauses there and resumes, a seek plays on, and only
    // Stop makes Pause / Resume do nothing.
    void theEndOfTheFileChangesNothing() {
        Window w({clipA});
        w.form->sbtnPlayClick();
        QVERIFY(waitPlaying(w.player()));
        // Seeks 300 ms before the end and waits for EndOfMedia; for the 6000 ms clip that is a
        // seek to 5700.
        const auto toTheEnd = [&] {
            w.player()->setPosition(w.player()->duration() - 300);
            return QTest::qWaitFor([&] { return w.player()->mediaStatus() == QMediaPlayer::EndOfMedia; },
                                   10000);
        };
        QVERIFY(toTheEnd());
        // At the end the read-out shows the full six seconds and the seek bar sits at its maximum.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->labPreviewTime->text(), QStringLiteral("00:00:06"), 3000);
        QCOMPARE(w.form->TrackBar->value(), w.form->TrackBar->maximum());

        w.form->sbtnPauseClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PausedState);
        QTest::qWait(300);
        // Paused at the end, the position stays within the last second instead of jumping back to
        // the start.
        QVERIFY(w.player()->position() > w.player()->duration() - 1000);
        w.form->sbtnPauseClick(); // resumes, and is at the end again at once
        QTRY_COMPARE(w.player()->mediaStatus(), QMediaPlayer::EndOfMedia);
        w.form->sbtnPauseClick();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PausedState);
        w.form->sbtnPauseClick();
        QTRY_COMPARE(w.player()->mediaStatus(), QMediaPlayer::EndOfMedia);

        // The bar counts seconds, so value 2 is the 2000 ms mark; the seek happens on release, and
        // the window up to 4000 allows for playback after it.
        w.form->TrackBar->setValue(2);
        QTest::mouseRelease(w.form->TrackBar, Qt::LeftButton);
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::PlayingState);
        QVERIFY(w.player()->position() >= 1900 && w.player()->position() < 4000);

        QVERIFY(toTheEnd());
        // Stop at the end is the only step that makes the following Pause / Resume leave the
        // player stopped.
        w.form->sbtnStopClick();
        w.form->sbtnPauseClick();
        QTest::qWait(300);
        QCOMPARE(w.player()->playbackState(), QMediaPlayer::StoppedState);
    }

    void seekBarFollowsThePositionOnceASecond() {
        Window w({clipA});
        w.form->sbtnPlayClick();
        QVERIFY(waitPlaying(w.player()));
        // The bar moves in whole seconds, so it waits for the first second to pass before checking
        // the range and the read-out.
        QTRY_VERIFY_WITH_TIMEOUT(w.form->TrackBar->value() >= 1, 5000);
        QCOMPARE(w.form->TrackBar->maximum(), 6);
        // The read-out is the bar value formatted by SecondsToTime, so the two always agree.
        QCOMPARE(w.form->labPreviewTime->text(), SecondsToTime(w.form->TrackBar->value()));
        // Paused, the read-out keeps its value.
        w.form->sbtnPauseClick();
        // Captured right after the pause; 1500 ms is long enough for at least one more
        // once-a-second update, had one run.
        const QString shown = w.form->labPreviewTime->text();
        QTest::qWait(1500);
        QCOMPARE(w.form->labPreviewTime->text(), shown);
        // A click on the track beyond the handle moves the bar, and its release seeks there.
        const qint64 before = w.player()->position();
        // A click 3 pixels from the right end lands well beyond the handle, which is near 1 of 6
        // here.
        QTest::mouseClick(w.form->TrackBar, Qt::LeftButton, {},
                          QPoint(w.form->TrackBar->width() - 3, w.form->TrackBar->height() / 2));
        // The release seeks toward the far end, so the position must move more than 2 s past where
        // it was paused.
        QTRY_VERIFY(w.player()->position() > before + 2000);
    }

    void readOut() {
        Window w({});
        // A QSlider's default maximum is 99, so the range is widened first or 3725 would be
        // clamped.
        w.form->TrackBar->setRange(0, 4000);
        w.form->TrackBar->setValue(3725);
        // Called directly with no player: 3725 s is 1 h, 2 min and 5 s, giving "01:02:05".
        w.form->TrackBarTimer();
        QCOMPARE(w.form->labPreviewTime->text(), QStringLiteral("01:02:05"));
    }

    void startingABatchStopsThePreviewButLeavesItsButtons() {
        Window w({clipA});
        w.form->sbtnPlayClick();
        QVERIFY(waitPlaying(w.player()));
        // Locking for a batch stops playback but leaves the three preview buttons enabled;
        // UnlockControls restores the rest of the window.
        w.form->LockControls();
        QTRY_COMPARE(w.player()->playbackState(), QMediaPlayer::StoppedState);
        QVERIFY(w.form->sbtnPlay->isEnabled() && w.form->sbtnPause->isEnabled() &&
                w.form->sbtnStop->isEnabled());
        w.form->UnlockControls();
    }

    void unplayableFileIsReportedWithTheFrameworksWords() {
        // 4096 bytes of 'x' under a video name, so the framework gets a file that exists but holds
        // no readable media.
        const QString bad = videos.filePath(QStringLiteral("broken.avi"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        Window w({bad});
        w.form->sbtnPlayClick();
        // Exactly one message: the error is reported once, not once per attempt or status change.
        QTRY_COMPARE_WITH_TIMEOUT(w.desktop.messages.size(), 1, 10000);
        const auto& m = w.desktop.messages.first();
        QCOMPARE(m.icon, Desktop::Icon::Critical);
        QVERIFY2(m.text.contains(bad), qPrintable(m.text));
        QVERIFY(m.text.size() > bad.size() + 4); // the framework's own description follows the name
        QCOMPARE(w.player()->playbackState(), QMediaPlayer::StoppedState);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

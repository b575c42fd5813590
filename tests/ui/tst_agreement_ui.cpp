// The window, the command line and a later start of the window agree: on one program folder and one
// user's folders (with a profile of the user's own) they list the same profiles, keep the same chosen
// profile and output folder, and convert a source with the same encoder arguments. The window runs
// offscreen with a scripted desktop; reelwright-cli runs as a process from the same program folder.
#include "core/files/userfiles.h"
#include "core/run/runsession.h"
#include "gui/mainwindow/mainform.h"
#include "support/clips.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kFirstRun = QStringLiteral("MP4 - H.264 AAC");
const QString kOwn = QStringLiteral("AAA Small phone"); // sorts before the first-run profile

struct CliResult {
    int exitCode = -1;
    QStringList lines; // standard output
    QString err;
};

} // namespace

class TestAgreementUi : public QObject {
    Q_OBJECT
    TestProgramDir dir_{QStringLiteral(RW_FFMPEG), true, QStringLiteral(RW_PROBER)};
    QTemporaryDir work_;
    FakeDesktop desktop_;
    QString cli_, clip_, out_;

    CliResult cli(const QStringList& args) const {
        QProcess process;
        process.setWorkingDirectory(work_.path());
        process.start(cli_, args);
        CliResult result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.lines =
            QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    std::unique_ptr<TMainForm> openWindow() {
        auto form = std::make_unique<TMainForm>(dir_.path(), QStringList{}, &desktop_);
        form->CreateDialogs();
        form->show();
        return form;
    }

    static QStringList listed(const TMainForm& form) {
        QStringList names;
        for (int i = 0; i < form.cmbProfile->count(); ++i)
            names << form.cmbProfile->itemText(i);
        return names;
    }

    // One of the shipped profiles saved again as the user's own, under another name and type.
    bool saveOwnProfile(const QString& name, const QString& type) const {
        QByteArray text = ReadBytes(dir_.profilesDir() + QStringLiteral("AVI - MPEG-4 MP3.cvp"));
        if (!text.contains("Type=avi"))
            return false;
        text.replace("Type=avi", "Type=" + type.toUtf8());
        const QString folder = UserFiles::UserProfileDir(dir_.path());
        return QDir().mkpath(folder) && WriteBytes(folder + name + QStringLiteral(".cvp"), text);
    }

private slots:
    void initTestCase() {
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(dir_.isValid() && work_.isValid());
        // The program finds its folder through its own file, so it runs from a copy in the test's one.
        cli_ = dir_.path() + QStringLiteral("reelwright-cli");
        QVERIFY(QFile::copy(QStringLiteral(RW_CLI), cli_));
        clip_ = MakeClip(work_.path(), QStringLiteral("holiday clip.mp4"), 1.0);
        QVERIFY(!clip_.isEmpty());
        out_ = work_.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out_));
        QVERIFY(saveOwnProfile(kOwn, QStringLiteral("mkv")));
    }

    void windowCommandLineAndSecondStartAgree() {
        // One list: the shipped profiles and the user's own, in the same order.
        auto form = openWindow();
        const CliResult list = cli({QStringLiteral("--list-profiles")});
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.lines, listed(*form));
        QVERIFY(list.lines.contains(kOwn));
        QVERIFY(list.lines.indexOf(kOwn) < list.lines.indexOf(kFirstRun));
        // A first run chooses the same profile in both: the first-run one, not the first listed.
        QCOMPARE(form->cmbProfile->currentText(), kFirstRun);
        CliResult dry = cli({QStringLiteral("--dry-run"), QStringLiteral("-o"), out_, clip_});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(
            dry.lines.value(0).endsWith(QStringLiteral(" '") + out_ + QStringLiteral("/holiday clip.mp4'")),
            qPrintable(dry.err));

        // The window chooses the user's profile and an output folder, and closes.
        form->cmbProfile->setCurrentIndex(form->cmbProfile->findText(kOwn));
        form->cmbProfileChange();
        QCOMPARE(form->ProfileExt, QStringLiteral(".mkv"));
        form->edtOutputdir->setText(out_); // as typed, without the closing "/"
        QVERIFY(form->close());
        form.reset();

        // A profile that sorts before it moves it down the list: the choice follows the name.
        QVERIFY(saveOwnProfile(QStringLiteral("AAA Aardvark"), QStringLiteral("avi")));
        dry = cli({QStringLiteral("--dry-run"), clip_});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.lines.size(), 1);
        const QString command = dry.lines.value(0);
        QVERIFY2(command.contains(QStringLiteral(" -c:v mpeg4 ")), qPrintable(command));
        QVERIFY2(command.endsWith(QStringLiteral(" '") + out_ + QStringLiteral("/holiday clip.mkv'")),
                 qPrintable(command));

        form = openWindow();
        QCOMPARE(form->cmbProfile->currentText(), kOwn);
        QCOMPARE(listed(*form), cli({QStringLiteral("--list-profiles")}).lines);
        QCOMPARE(form->edtOutputdir->text(), out_);

        // The window's run gives the encoder what the command line's dry run printed.
        QSignalSpy started(form->session(), &RunSession::taskStarted);
        QSignalSpy finished(form->session(), &RunSession::taskFinished);
        QSignalSpy ended(form.get(), &TMainForm::runEnded);
        form->AddTaskFile(clip_);
        form->EnableListButtons();
        form->tbtnStartClick();
        QVERIFY(ended.wait(60000));
        QCOMPARE(started.size(), 1);
        // The same arguments; the command line names the encoder by its real place, which the
        // window reaches through the link in its program folder.
        QString windowCommand = started.at(0).at(2).toString();
        QVERIFY2(windowCommand.startsWith(dir_.encoderPath() + u' '), qPrintable(windowCommand));
        windowCommand.replace(0, dir_.encoderPath().size(), QFileInfo(dir_.encoderPath()).canonicalFilePath());
        QCOMPARE(windowCommand, command);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).value<TaskStatus>(), TaskStatus::Complete);
        QCOMPARE(finished.at(0).at(3).toString(), out_ + QStringLiteral("/holiday clip.mkv"));
        QVERIFY(ProbeDuration(out_ + QStringLiteral("/holiday clip.mkv")) > 0.5);
        QVERIFY(form->close());
    }
};

QTEST_MAIN(TestAgreementUi)
#include "tst_agreement_ui.moc"

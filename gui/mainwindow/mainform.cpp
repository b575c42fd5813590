// Start-up of the main window, the command line, dropped files, the resize rules and the buttons that
// only open something (Help, About, Browse, Open).
#include "gui/mainwindow/mainform.h"

#include "core/files/userfiles.h"
#include "core/probing/probeclient.h"
#include "core/probing/sourcecheck.h"
#include "core/profiles/profile.h"
#include "core/settings/appsettings.h"
#include "core/settings/preferences.h"
#include "core/tasks/inputwalk.h"
#include "core/tasks/tasklistfile.h"
#include "core/tasks/tasklistlock.h"
#include "core/tasks/taskundo.h"
#include "core/text/tasktext.h"
#include "gui/dialogs/aboutform.h"
#include "gui/dialogs/settingform.h"
#include "gui/dialogs/sizeform.h"
#include "gui/mainwindow/desktop.h"
#include "gui/widgets/valuelisteditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

constexpr double kColumnShares[TaskListModel::kColumns] = {0.49, 0.17, 0.15, 0.19};

} // namespace

TMainForm::TMainForm(const QString& appDir, const QStringList& args, Desktop* desktop, QWidget* parent)
    : QMainWindow(parent), desktop_(desktop), taskModel_(new TaskListModel(this)),
      settings_(new AppSettings(EnsureBackslash(appDir), this)) {
    setObjectName(QStringLiteral("TMainForm"));
    undo_ = std::make_unique<TaskListUndo>(*taskModel_);
    buildLayout();
    connectHandlers();
    AppDir = appDir; // FormCreate turns it into the program-wide value
    FormCreate(args);
}

TMainForm::~TMainForm() {
    // Whatever the list still owes its file is written while the rows exist, and before the lock
    // that lets this window write it goes.
    if (taskSaver_)
        taskSaver_->flush();
    delete taskSaver_;
    taskSaver_ = nullptr;
    // The dialogs refer back to this window; they go while it is still whole.
    delete SizeForm;
    delete SettingForm;
    delete AboutForm;
}

void TMainForm::CreateDialogs() {
    AboutForm = new TAboutForm(this, ProductName, VersionText);
    SettingForm = new TSettingForm(this, desktop_);
    SizeForm = new TSizeForm(this, vleVideo->model(), desktop_);
}

void TMainForm::FormCreate(const QStringList& args) {
    AppDir = EnsureBackslash(AppDir);
    // The general settings are known from the start: files of the command line are added with them.
    // The output folder's default is never the program folder: an installed program's folder is not
    // the user's to write.
    const PreferencesResult loaded = settings_->load();
    edtOutputdir->setText(settings_->outputFolder());
    // The main window's folder is the setting; whoever changes the setting changes the edit.
    connect(edtOutputdir, &QLineEdit::textChanged, settings_, &AppSettings::setOutputFolder);
    connect(settings_, &AppSettings::changed, edtOutputdir, [this] {
        if (edtOutputdir->text() != settings_->outputFolder())
            edtOutputdir->setText(settings_->outputFolder());
    });
    EncoderPath = AppDir + QStringLiteral("wmaspi.dll");
    ltvTask->header()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: rgb(243, 243, 243); border: none;"
        " border-right: 1px solid rgb(214, 214, 214); border-bottom: 1px solid rgb(214, 214, 214);"
        " padding: 2px 4px; }"));

    ProductName = QStringLiteral("Reelwright");
    QString versionError;
    VersionText = ReadVersionText(AppDir, &versionError);
    if (!versionError.isEmpty())
        reportUserFileError(versionError);
    HelpFilePath = AppDir + QStringLiteral("Reelhelp.html");
    QCoreApplication::setApplicationName(ProductName);
    setWindowTitle(ProductName + QStringLiteral(" V") + VersionText);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("org.reelwright.reelwright"),
                                   QIcon(QStringLiteral(":/icons/reelwright.png"))));
    CreateProber();
    CreateSession();
    if (!loaded.ok)
        reportUserFileError(loaded.error);

    InputExts = ::InputExts();
    InputMask = ::InputMask();
    OpenDialogFilterText = OpenDialogFilter();

    cmbProfile->addItems(ProfileCatalogue(AppDir));
    cmbProfile->setCurrentIndex(-1);

    if (!encoderPresent())
        reportMissingEncoder();

    RestoreTaskList();
    if (!TaskListHeldElsewhere())
        AddStartArguments(args, QDir::currentPath());

    setAcceptDrops(true);
    panBottomCenter->resize(607, panBottomCenter->height());
    panBottomLeft->resize(607, panBottomLeft->height());
    panBottomLeft->hide();
    for (int i = 0; i < TaskListModel::kColumns; ++i)
        ltvTask->setColumnWidth(i, FirstColumnWidths[i]);
    RestoreWindowState();
}

void TMainForm::RestoreTaskList() {
    const QString folder = UserFiles::StateDir(AppDir);
    const QString path = folder + TaskListFileName();
    // One program at a time keeps the list: two would each write their own rows over the other's.
    UserFiles::EnsureDir(folder);
    taskListLock_ = std::make_unique<TaskListLock>(path);
    if (taskListLock_->acquire() == TaskListLock::State::HeldElsewhere) {
        desktop_->message(this, taskListLock_->heldMessage(path), ProductName, Desktop::Icon::Critical);
        return;
    }
    // A lock that names no live process but cannot be removed: the list is shown, never saved.
    const bool readOnly = taskListLock_->state() == TaskListLock::State::ReadOnly;
    const TaskListLoad load = LoadTaskList(path);
    AppendTasks(*taskModel_, load.tasks);
    // A row whose probe had not answered when the program ended is probed again, and so is one
    // saved without its stream facts (by an older build, or from a file that could not be read):
    // that one keeps its fields and takes only the facts.
    for (int row = 0; row < taskModel_->rowCount(); ++row) {
        if (RowAwaitsProbeFields(row) || taskModel_->streams(row).isEmpty())
            probeClient_->probe(taskModel_->caption(row));
    }
    if (!load.message.isEmpty())
        desktop_->message(this, load.message, ProductName, Desktop::Icon::Warning);
    if (readOnly)
        desktop_->message(this, taskListLock_->readOnlyMessage(path), ProductName, Desktop::Icon::Warning);
    if (!load.mayWrite || readOnly)
        return;
    // Connected after the rows came back: an unchanged list is not written again.
    taskSaver_ = new TaskListSaver(taskModel_, path, this);
    connect(taskSaver_, &TaskListSaver::saveFailed, this, [this](const QString& message) {
        desktop_->message(this, message, ProductName, Desktop::Icon::Warning);
    });
}

void TMainForm::AddStartArguments(const QStringList& args, const QString& workingDir) {
    // Files a later start hands over in the middle of a run join it, as added ones do.
    // Relative paths are taken from the folder the start was made in, so the same file always makes one row.
    PendingStart start;
    start.entries = args;
    start.workingDir = workingDir;
    if (!args.isEmpty() && !PathTooLong(args.first()) && IsSupported(args.first(), {QStringLiteral(".tmp")}))
        start.entries = ReadInputList(QDir(workingDir).absoluteFilePath(args.first()), &start.listError);
    pendingStarts_.append(std::move(start));
    // The first slice now (a short list is added before this returns), the rest on later turns.
    if (pendingStarts_.size() == 1)
        AddStartSlice();
}

void TMainForm::AddStartSlice() {
    if (pendingStarts_.isEmpty())
        return;
    PendingStart& start = pendingStarts_.first();
    const QDir base(start.workingDir);
    QElapsedTimer clock;
    clock.start();
    const qsizetype end = std::min(start.entries.size(), start.next + kStartSliceEntries);
    while (start.next < end && !clock.hasExpired(50)) {
        const QString& entry = start.entries.at(start.next++);
        // A path the system cannot open is refused before any work is spent on it.
        if (PathTooLong(entry)) {
            start.tooLong.append(entry);
            continue;
        }
        const QString path = QDir::cleanPath(base.absoluteFilePath(entry));
        if (PathTooLong(path)) {
            start.tooLong.append(path);
            continue;
        }
        const QFileInfo info(path);
        if (info.isFile()) {
            if (IsSupported(path, InputExts))
                AddTaskFile(path);
            else
                start.unsupported.append(path);
        } else if (info.isDir()) {
            AddTaskFolder(path);
        } else if (!NoteRefusedSource(path)) {
            start.missing.append(path);
        }
    }
    if (start.next < start.entries.size()) {
        QTimer::singleShot(0, this, &TMainForm::AddStartSlice);
        return;
    }
    const PendingStart done = pendingStarts_.takeFirst();
    if (taskModel_->rowCount() > 0)
        EnableListButtons();
    if (!pendingStarts_.isEmpty())
        QTimer::singleShot(0, this, &TMainForm::AddStartSlice);
    reportNotAdded(done.unsupported, done.missing, done.listError, done.tooLong);
}

bool TMainForm::TaskListHeldElsewhere() const {
    return taskListLock_ && taskListLock_->state() == TaskListLock::State::HeldElsewhere;
}

void TMainForm::DropFiles(const QStringList& names) {
    QStringList unsupported;
    for (const QString& name : names) {
        if (QFileInfo(name).isDir())
            AddTaskFolder(name);
        else if (IsSupported(name, InputExts))
            AddTaskFile(name);
        else
            unsupported.append(name);
    }
    reportNotAdded(unsupported, {});
    if (taskModel_->rowCount() > 0)
        EnableListButtons();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls())
        return;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    DropFiles(names);
}

void TMainForm::FormResize() {
    const int width = panMain->width();
    panBottomCenter->resize(width, panBottomCenter->height());
    panBottomLeft->resize(width, panBottomLeft->height());
    bbtnSetting->move(panBottomCenter->width() - 90, bbtnSetting->y());
    cmbProfile->resize(bbtnSetting->x() - 83, cmbProfile->height());
    bbtnOpen->move(panBottomCenter->width() - 90, bbtnOpen->y());
    bbtnBrowser->move(bbtnOpen->x() - 85, bbtnBrowser->y());
    edtOutputdir->resize(bbtnBrowser->x() - 83, edtOutputdir->height());
    labCurProgress->move(panBottomLeft->width() - 27, labCurProgress->y());
    pgbCurrent->resize(labCurProgress->x() - 123, pgbCurrent->height());
    labTotalProgress->move(panBottomLeft->width() - 27, labTotalProgress->y());
    pgbTotal->resize(labTotalProgress->x() - 123, pgbTotal->height());
}

void TMainForm::ltvTaskResize(int newWidth) {
    const int d = newWidth - ListWidth;
    ListWidth = newWidth;
    if (d == 0)
        return;
    for (int i = 0; i < TaskListModel::kColumns; ++i) {
        const qint64 width = ltvTask->columnWidth(i) + RoundHalfEven(d * kColumnShares[i]);
        ltvTask->setColumnWidth(i, int(qMax<qint64>(0, width)));
    }
}

void TMainForm::tbtnHelpClick() {
    if (!QFileInfo(HelpFilePath).isFile())
        desktop_->message(this,
                          QStringLiteral("The manual cannot be shown: %1 is missing.").arg(HelpFilePath),
                          ProductName, Desktop::Icon::Warning);
    else if (!desktop_->shellOpen(HelpFilePath))
        desktop_->message(this,
                          QStringLiteral("The manual %1 cannot be shown: no application to show web pages "
                                         "(a browser) is set up on this desktop.")
                              .arg(HelpFilePath),
                          ProductName, Desktop::Icon::Warning);
}

bool TMainForm::encoderPresent() const {
    const QFileInfo encoder(EncoderPath);
    return encoder.isFile() && encoder.isExecutable();
}

void TMainForm::reportMissingEncoder() {
    desktop_->message(
        this,
        QStringLiteral("ffmpeg is missing, and Reelwright cannot read or convert videos without "
                       "it (%1 leads to no program).\n\nInstall it with\n    sudo apt install "
                       "ffmpeg\nand start Reelwright again.")
            .arg(EncoderPath),
        ProductName, Desktop::Icon::Critical);
}

void TMainForm::reportUserFileError(const QString& error) {
    if (userFileErrorShown_)
        return;
    userFileErrorShown_ = true;
    desktop_->message(this, error, ProductName, Desktop::Icon::Warning);
}

namespace {

// The first few paths of a group, each cut to a length a message can show, and the count of the rest.
QString FirstPaths(const QStringList& paths) {
    constexpr int kNamed = 10;
    constexpr int kShownChars = 300;
    QStringList lines;
    for (qsizetype i = 0; i < paths.size() && i < kNamed; ++i) {
        const QString& path = paths.at(i);
        lines << (path.size() <= kShownChars
                      ? path
                      : path.left(kShownChars / 2) + QStringLiteral("…") + path.right(kShownChars / 2));
    }
    if (paths.size() > kNamed)
        lines << QStringLiteral("(and %1 more)").arg(paths.size() - kNamed);
    return lines.join(u'\n');
}

} // namespace

void TMainForm::reportNotAdded(const QStringList& unsupported, const QStringList& missing,
                               const QString& listError, const QStringList& tooLong) {
    QStringList refused = TakeRefusedSources();
    if (!listError.isEmpty())
        refused << QStringLiteral("Not added, the list file cannot be read:\n") + listError;
    if (unsupported.isEmpty() && missing.isEmpty() && tooLong.isEmpty() && refused.isEmpty())
        return;
    QString text;
    if (!unsupported.isEmpty())
        text += QStringLiteral("Not added, not a video type Reelwright accepts (%1):\n")
                    .arg(InputMask.chopped(1).replace(u';', QStringLiteral(" "))) +
                FirstPaths(unsupported);
    if (!missing.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("Not added, no such file or folder:\n") + FirstPaths(missing);
    }
    if (!tooLong.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("Not added, the path is longer than %1 bytes:\n").arg(kMaxPathBytes) +
                FirstPaths(tooLong);
    }
    for (const QString& part : refused) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += part;
    }
    desktop_->message(this, text, ProductName, Desktop::Icon::Warning);
}

void TMainForm::tbtnAboutClick() {
    if (!AboutForm)
        AboutForm = new TAboutForm(this, ProductName, VersionText);
    AboutForm->show();
}

void TMainForm::bbtnBrowserClick() {
    const std::optional<QString> folder = SelectFolder(this, QStringLiteral("Select the output directory."));
    if (folder && !folder->isEmpty())
        edtOutputdir->setText(EnsureBackslash(*folder));
}

void TMainForm::bbtnOpenClick() {
    const QString folder = edtOutputdir->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        desktop_->message(this, QStringLiteral("The output folder %1 does not exist.").arg(folder),
                          ProductName, Desktop::Icon::Information);
    else if (!desktop_->shellOpen(folder))
        desktop_->message(this,
                          QStringLiteral("The output folder %1 cannot be shown: no file manager is set up on "
                                         "this desktop.")
                              .arg(folder),
                          ProductName, Desktop::Icon::Warning);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        LoadPreferences();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (RunState != rsIdle && !confirmCloseDuringRun()) {
        event->ignore();
        return;
    }
    SavePreferences();
    KeepWindowState();
    if (taskSaver_)
        taskSaver_->flush();
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ltvTask) {
        if (type == QEvent::Resize)
            ltvTaskResize(static_cast<QResizeEvent*>(event)->size().width());
        else if (type == QEvent::KeyPress && ltvTaskKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    } else if (watched == ltvTask->viewport()) {
        if (type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && !ltvTask->indexAt(mouse->position().toPoint()).isValid())
                ltvTaskClick();
        }
    } else if (watched == panMain) {
        if (type == QEvent::Resize)
            FormResize();
    } else if (watched == panSplitter) {
        if (type == QEvent::MouseButtonPress)
            return true; // keeps the mouse on the bar while it is dragged
        if (type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int x = mouse->position().toPoint().x();
            if (mouse->buttons() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier && x != 0) {
                // Never wider than leaves the task side its smallest width, so the window does not grow.
                const int room =
                    centralWidget()->width() - panSplitter->width() - panMain->minimumSizeHint().width();
                panProfile->setFixedWidth(qBound(0, panProfile->width() + 5 - x, qMax(0, room)));
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

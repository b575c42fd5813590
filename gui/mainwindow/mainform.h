#pragma once
// The main window: tool bar, task list, settings and progress strips, the "Profile Detail" box with
// its four grids, and the preview pane. Handlers read controls, call core code and write results back.
//
// The implementation is split by concern:
//   mainform.cpp          construction, start-up, command line, drops, resize rules, buttons
//   mainform_layout.cpp   the controls, their sizes and places, and the wiring to the handlers
//   mainform_tasks.cpp    adding files, list editing, the per-task output grid
//   mainform_probing.cpp  the prober client, probe results into rows, reporting unaddable files
//   mainform_profiles.cpp the profile chooser and grids, custom frame size
//   mainform_run.cpp      the batch run, timing, completion actions, closing during a run
//   mainform_prefs.cpp    preferences and the settings dialog's buttons
//   mainform_preview.cpp  the preview player

#include "core/run/batchrun.h"
#include "core/run/runtiming.h"
#include "core/tasks/task.h"
#include "core/tasks/tasklistmodel.h"

#include <QMainWindow>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

class AutoCropMeasure;
class AppSettings;
class Desktop;
class GridSection;
class RunSession;
class ProbeClient;
struct ProbeResult;
class QAction;
class QAudioOutput;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QVideoWidget;
class TAboutForm;
class TSettingForm;
class TSizeForm;
class TaskListLock;
class TaskListSaver;
class TaskListUndo;
class ValueListEditor;
class ValueListModel;

enum RunStateKind { rsIdle = 0, rsRunning = 1, rsStopping = 2 };

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // appDir is the program folder (encoder, shipped profiles, manual; the user's own files live where
    // core/files/userfiles.h says); args the command line without the program name. The constructor
    // runs FormCreate.
    TMainForm(const QString& appDir, const QStringList& args, Desktop* desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Creates the About, settings and frame-size dialogs, in that order, after the main window.
    void CreateDialogs();

    // Adds the files, folders or ".tmp" list of a command line as a start-up does, relative paths taken
    // from workingDir; the ones that cannot be added are named in one message. While a batch runs the
    // list is locked, and they are added when it ends.
    // A long list is added a slice at a time (at most kStartSliceEntries entries, about 50 ms) on
    // later turns of the event loop, so the window keeps answering; later requests wait their turn.
    void AddStartArguments(const QStringList& args, const QString& workingDir);
    static constexpr int kStartSliceEntries = 1000;
    // True while entries of a command line or list are still waiting to be added.
    bool AddingStartArguments() const { return !pendingStarts_.isEmpty(); }
    // True when another Reelwright keeps the saved task list: this window neither restored it nor saves.
    bool TaskListHeldElsewhere() const;

    // Program-wide values.
    QString AppDir;       // ends in "/"
    QString EncoderPath;  // AppDir + "wmaspi.dll"
    QString ProberPath;   // AppDir + "reelwright-probe"
    QString ProductName;  // "Reelwright"
    QString VersionText;  // "Version" of "Main" in the program folder's Preferences.ini, default "2.5"
    QString HelpFilePath; // AppDir + "Reelhelp.html"
    QStringList InputExts;
    QString InputMask;
    QString OpenDialogFilterText;
    int ListWidth = 562;
    // The list's column widths at the first start: 260, 90, 80, 100, the "Size" column wider when the
    // font needs it for a frame size with its aspect ratios.
    QVector<int> FirstColumnWidths;
    QString ProfileExt; // "." + Type of the profile last loaded here; empty before
    int RunState = rsIdle;
    int ElapsedSeconds = 0;
    int RemainingSeconds = 0;

    Desktop* desktop() const { return desktop_; }
    TaskListModel* taskModel() const { return taskModel_; }
    ProbeClient* probeClient() const { return probeClient_; }
    // The settings the run goes by: the settings dialog and the main window's controls edit them.
    AppSettings* settings() const { return settings_; }
    RunSession* session() const { return session_; }
    // A run lasts: from Start (waiting for probes included) until its end.
    bool runActive() const;

    // ---- controls (objectName = member name) ----
    QToolBar* Toolbar1 = nullptr;
    QToolButton* tbtnAddFile = nullptr;
    QToolButton* tbtnAddDir = nullptr;
    QToolButton* tbtnUp = nullptr;
    QToolButton* tbtnDown = nullptr;
    QToolButton* tbtnRemove = nullptr;
    QToolButton* tbtnClear = nullptr;
    QToolButton* tbtnStart = nullptr;
    QToolButton* tbtnStop = nullptr;
    QToolButton* tbtnPause = nullptr; // "Pause", and "Resume" while the run is held
    QToolButton* tbtnSetting = nullptr;
    QToolButton* tbtnAbout = nullptr;
    QToolButton* tbtnHelp = nullptr;

    QWidget* panMain = nullptr;
    QWidget* panLeft = nullptr;
    QTreeView* ltvTask = nullptr;
    QWidget* panBottom = nullptr;
    QWidget* panBottomRight = nullptr;
    QWidget* panBottomCenter = nullptr; // settings strip
    QComboBox* cmbProfile = nullptr;
    QPushButton* bbtnSetting = nullptr;
    QLineEdit* edtOutputdir = nullptr;
    QPushButton* bbtnBrowser = nullptr;
    QPushButton* bbtnOpen = nullptr;
    QWidget* panBottomLeft = nullptr; // progress strip
    QLabel* labConverting = nullptr;  // "Converting:", "Paused:" while held, the run's end after it
    QLabel* labConvertingFile = nullptr;
    QLabel* labElapsed = nullptr;
    QLabel* labRemaining = nullptr;
    QProgressBar* pgbCurrent = nullptr;
    QLabel* labCurProgress = nullptr;
    QProgressBar* pgbTotal = nullptr;
    QLabel* labTotalProgress = nullptr;

    QLabel* panSplitter = nullptr;        // "<>" bar between the task list and the profile box
    QWidget* panProfile = nullptr;        // as wide as its keys and choices need, 200 at least
    QSplitter* profileSplitter = nullptr; // the 4-pixel splitter between the box and the preview
    QGroupBox* gpbProfile = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    GridSection* secOutput = nullptr;
    GridSection* secVideo = nullptr;
    GridSection* secAudio = nullptr;
    GridSection* secAdvanced = nullptr;
    QFrame* panOutput = nullptr;
    QFrame* panVideo = nullptr;
    QFrame* panAudio = nullptr;
    QFrame* panAdvanced = nullptr;
    QPushButton* btnOutput = nullptr;
    QPushButton* btnVideo = nullptr;
    QPushButton* btnAudio = nullptr;
    QPushButton* btnAdvanced = nullptr;
    ValueListEditor* vleOutput = nullptr;
    ValueListEditor* vleVideo = nullptr;
    ValueListEditor* vleAudio = nullptr;
    ValueListEditor* vleAdvanced = nullptr;

    QWidget* panPreview = nullptr; // 177 high
    QVideoWidget* VideoWindow1 = nullptr;
    QWidget* panPreviewButton = nullptr; // 54 high
    QSlider* TrackBar = nullptr;
    QToolButton* sbtnPlay = nullptr;
    QToolButton* sbtnPause = nullptr;
    QToolButton* sbtnStop = nullptr;
    QLabel* labPreviewTime = nullptr;
    QMediaPlayer* FilterGraph = nullptr; // null until the first preview
    QAudioOutput* audioOutput = nullptr;
    QTimer* trackBarTimer = nullptr; // 1000 ms while playing
    bool trackBarDragging = false;
    bool previewAtEnd = false; // played to the end of the file, which still counts as playing

    QTimer* timerTime = nullptr;
    QMenu* ppmTask = nullptr;
    QAction* Open1 = nullptr;
    QAction* AddFiles1 = nullptr;
    QAction* AddDirectorys1 = nullptr;
    QAction* Remove1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* RemoveCompleted1 = nullptr;
    QAction* ConvertAgain1 = nullptr; // the selected rows are to be converted again
    QAction* Undo1 = nullptr;         // Ctrl+Z: takes back the last removal, clearing or move
    QAction* PauseResume1 = nullptr;  // the pause button's twin

    TAboutForm* AboutForm = nullptr;
    TSettingForm* SettingForm = nullptr;
    TSizeForm* SizeForm = nullptr;

    // ---- task rows (mainform_tasks.cpp) ----
    void GetTaskData(int index, int selector, ltvItemData& rec) const;
    void SetTaskData(int index, int selector, const ltvItemData& rec);
    // grid 0 vleOutput, 1 vleVideo, 2 vleAudio, 3 vleAdvanced
    void SetGridValue(int grid, const QString& key, const QString& value);
    // The output grid's "Crop" row for a task (empty text for none), and "Auto" measured for a source
    // in the background (one at a time, the others waiting in turn) so the row shows what it found.
    void ShowCrop(const Task* task);
    void MeasureCrop(const QString& path);
    void onCropMeasured(const QString& path, const QString& found);
    // subfolder: the folder below an added folder that the file was found in ("" or "a/b/"); its
    // output goes to the same folder below the output folder.
    void AddTaskFile(const QString& path, const QString& subfolder = {});
    void AddTaskFolder(const QString& directory);
    // "Include subfolders" of the settings dialog (the preferences file before the dialog exists).
    bool IncludeSubfolders() const;
    // Files that were given but cannot be added (not regular files, names that cannot be represented)
    // are noted while adding and reported in one message by ReportRefusedSources.
    // NoteRefusedSource is true when it noted path (or refused it silently: a pipe of another type).
    bool NoteRefusedSource(const QString& path);
    void ReportRefusedSources();
    QStringList TakeRefusedSources(); // the noted paths as message paragraphs; forgets them
    std::optional<QString> SelectFolder(QWidget* owner, const QString& title);
    QVector<int> selectedRows() const; // selected rows in list order
    void EnableListButtons();          // the five buttons, when the list holds a task
    void DisableListButtons();

    // The encoder beside the program leads to a program that can run (a dead link does not).
    bool encoderPresent() const;
    // The message that ffmpeg is missing and how to install it.
    void reportMissingEncoder();
    // A problem with one of the user's files (preferences, profiles): shown once per start, later
    // ones are left unsaid so a read-only home does not bring a message at every step.
    void reportUserFileError(const QString& error);
    // One message naming the files that a drop or the command line offered and that were not added.
    // Each group names its first few paths and counts the rest.
    void reportNotAdded(const QStringList& unsupported, const QStringList& missing,
                        const QString& listError = {}, const QStringList& tooLong = {});

public slots:
    // mainform.cpp
    void tbtnHelpClick();
    void tbtnAboutClick();
    void bbtnBrowserClick();
    void bbtnOpenClick();
    void ltvTaskResize(int newWidth);
    void FormResize();
    void DropFiles(const QStringList& names); // files and folders dropped from the desktop

    // mainform_tasks.cpp
    void tbtnAddFileClick();
    void tbtnAddDirClick();
    void tbtnRemoveClick();
    void tbtnClearClick();
    void RemoveCompleted1Click();
    void ConvertAgain1Click();
    void Undo1Click();
    void tbtnUpClick();
    void tbtnDownClick();
    void ltvTaskClick();
    void ltvTaskDblClick();
    void ppmTaskPopup();
    void vleOutputValidate();
    void vleOutputMouseDown();
    void vleOutputClick();
    void ShowTip(QWidget* window, const QString& title, const QString& text);

    // mainform_profiles.cpp
    void cmbProfileChange();
    void LoadProfile(const QString& path);
    void btnOutputClick();
    void btnVideoClick();
    void btnAudioClick();
    void btnAdvancedClick();
    void vleVideoStringsChange();
    void repaintGrids();

    // mainform_run.cpp
    void tbtnStartClick();
    void tbtnStopClick();
    void tbtnPauseClick();
    void LockControls();
    void UnlockControls();
    void RunBatch(const QString& switches);
    void timerTimeTimer();
    // The run's bars, as the engine reports its progress.
    void onProgress(int currentPercent, int totalPercent);

    // mainform_prefs.cpp
    void LoadPreferences();
    void SavePreferences();
    // The window's size, place, pane sizes and column widths, kept for the next start.
    void RestoreWindowState();
    void KeepWindowState();
    void tbtnSettingClick();
    void bbtnSettingClick();

    // mainform_preview.cpp
    void PreviewSelectedTask();
    void sbtnPlayClick();
    void sbtnPauseClick();
    void sbtnStopClick();
    void TrackBarTimer();
    void stopPreview();

signals:
    // Emitted when a batch has ended (completed, stopped or failed to start) and the controls are unlocked.
    void runEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& args);
    void buildLayout();
    void buildProfileBox();
    void buildPreviewPane();
    // The first size and the profile box's width: everything shown whole at the font in use.
    void fitFirstSize(int stripLineEnd);
    void connectHandlers();
    // The list saved by the last session comes back, and from then on every change is saved.
    void RestoreTaskList();
    bool ltvTaskKeyDown(int key); // true when handled
    // Probing (mainform_probing.cpp).
    void CreateProber();
    void onProbed(const QString& path, const ProbeResult& result, const QString& error);
    // The row has none of the fields a probe fills (its probe has not answered yet).
    bool RowAwaitsProbeFields(int row) const;
    // Run wiring (mainform_run.cpp).
    void CreateSession();
    void onRunStarted();
    void onTaskStarted(int row, const QString& fileName, const QString& commandLine);
    void onTaskFinished(int row, TaskStatus status, const QString& detail, const QString& output);
    void onStartFailed(int row, const QString& message);
    void onRunFinished(BatchRun::End end, int failedCount, int taskCount);
    void onPausedChanged(bool paused);
    // What the desktop is told at a run's end: a notification when the window is not the active one.
    void announceEnd(const QString& verdict);
    void showProgressStrip(bool on);
    // The strip's first line: the file converting (several: their number, names and percentages),
    // "Paused:" while the run is held; and the remaining time once its estimate is steady.
    void showConverting();
    void showRemaining();
    void closeAfterRun();                          // the Exit completion action
    void powerOffAnswered(const QString& refusal); // the Turn off completion action, once answered
    bool confirmCloseDuringRun();                  // false keeps the window open
    // A missing output folder is offered to be made; true once the folder exists.
    bool OfferOutputFolder();

    Desktop* desktop_;
    TaskListModel* taskModel_;
    AppSettings* settings_;
    RunSession* session_ = nullptr;
    TaskListSaver* taskSaver_ = nullptr;         // null when the saved list could not be set aside
    std::unique_ptr<TaskListUndo> undo_;         // the list edits that can be taken back
    std::unique_ptr<TaskListLock> taskListLock_; // held while this window keeps the saved list
    ProbeClient* probeClient_ = nullptr;
    QStringList refusedNotRegular_;      // noted by NoteRefusedSource, until reported
    QStringList refusedUnrepresentable_; // likewise
    // Command lines and lists being added, the first one in slices (AddStartArguments).
    struct PendingStart {
        QStringList entries;
        QString workingDir;
        qsizetype next = 0;
        QStringList unsupported, missing, tooLong;
        QString listError;
    };
    QList<PendingStart> pendingStarts_;
    void AddStartSlice();
    bool shownOnce_ = false;
    bool userFileErrorShown_ = false;
    bool closingAfterRun_ = false;
    bool closeQuestionOpen_ = false; // the question to stop the run and exit is being asked
    QString currentFile_;            // name of the file the run reported as current
    QWidget* tipWindow_ = nullptr; // the one reused "Tip:" balloon
    QString gridTask_;             // caption of the task the output grid shows; empty when none
    AutoCropMeasure* cropMeasure_ = nullptr; // measures "Auto" crops chosen in the output grid
    RunTiming runTiming_;          // elapsed and remaining seconds of the current run
    int totalPercent_ = 0;         // the run's total progress, as the engine last reported it
    int tasksDone_ = 0;            // tasks of the run that have ended
};

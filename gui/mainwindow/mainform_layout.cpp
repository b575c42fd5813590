// The main window's controls, their fixed sizes and places, and the wiring of every control to its
// handler. Handlers live in the other mainform_*.cpp files; this file only builds and connects.
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/statusdelegate.h"

#include "gui/mainwindow/toolicons.h"
#include "gui/widgets/gridsection.h"
#include "gui/widgets/valuelisteditor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Sets the object name (what findChild looks up, as at the "Converting:" caption) and a fixed
// accessible name, then hands back the same pointer with its own type W, so a widget can be built,
// named and stored in one expression.
template <typename W> W* named(W* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

// A label that shows a value (a time, a percentage, a file name): it carries no fixed accessible name,
// so a screen reader hears its current text, and its role goes into the description.
QLabel* valueLabel(QWidget* parent, const QString& objectName, const QString& text, const QString& role) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAccessibleDescription(role);
    return label;
}

// A fixed caption whose accessible name is its own text; captionAt passes an empty rect because
// place gives the label its real spot right after.
QLabel* caption(QWidget* parent, const QString& objectName, const QString& text, const QRect& geometry) {
    auto* label = named(new QLabel(text, parent), objectName, text);
    label->setGeometry(geometry);
    return label;
}

// Each call appends to the bar, so the order of calls in buildLayout is the order on the bar; the
// hint serves as tool tip and accessible name, and the 48-pixel icon sits in a fixed 56x54 button.
QToolButton* toolButton(QToolBar* bar, const QString& objectName, const QString& hint, ToolPicture picture) {
    auto* button = named(new QToolButton(bar), objectName, hint);
    button->setToolTip(hint);
    button->setIcon(ToolIcon(picture, 48));
    button->setIconSize(QSize(48, 48));
    button->setFixedSize(56, 54);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// The preview pane's small buttons: a 16-pixel icon in a fixed 39x22 button; unlike toolButton it
// is put in no layout here, and the caller places it.
QToolButton* speedButton(QWidget* parent, const QString& objectName, const QString& hint,
                         ToolPicture picture) {
    auto* button = named(new QToolButton(parent), objectName, hint);
    button->setToolTip(hint);
    button->setIcon(ToolIcon(picture, 16));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(39, 22);
    button->setAutoRaise(true);
    return button;
}

// Items appear in the order of the calls, separators included, so buildLayout's order is the
// menu's order.
QAction* menuItem(QMenu* menu, const QString& objectName, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

} // namespace

// Builds the tool bar, then the central row (task side, "<>" bar, profile side), then the profile
// box and the preview inside profileSplitter, which must exist first. fitFirstSize needs the grids
// from buildProfileBox and the strip's line end, so it comes after both. Only controls are made
// here; connectHandlers wires them afterwards.
void TMainForm::buildLayout() {
    // The design size; fitFirstSize may widen it to fit the font, never narrows it below 798.
    resize(798, 539);

    Toolbar1 = named(new QToolBar(this), QStringLiteral("Toolbar1"), QStringLiteral("Tool Bar"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setContentsMargins(5, 5, 5, 5);
    Toolbar1->setIconSize(QSize(48, 48));
    // The bar cannot be hidden: its toggle entry is disabled and left out of the window's context
    // menu.
    Toolbar1->toggleViewAction()->setEnabled(false);
    Toolbar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // Set last: changing the icon size resets the bar's minimum size, and it would shrink to its hint.
    Toolbar1->setFixedHeight(75);
    tbtnAddFile = toolButton(Toolbar1, QStringLiteral("tbtnAddFile"), QStringLiteral("Add Video Files"),
                             ToolPicture::AddFile);
    tbtnAddDir = toolButton(Toolbar1, QStringLiteral("tbtnAddDir"), QStringLiteral("Add Directory"),
                            ToolPicture::AddDir);
    Toolbar1->addSeparator();
    tbtnUp = toolButton(Toolbar1, QStringLiteral("tbtnUp"), QStringLiteral("Move Up"), ToolPicture::Up);
    tbtnDown =
        toolButton(Toolbar1, QStringLiteral("tbtnDown"), QStringLiteral("Move Down"), ToolPicture::Down);
    Toolbar1->addSeparator();
    tbtnRemove =
        toolButton(Toolbar1, QStringLiteral("tbtnRemove"), QStringLiteral("Remove"), ToolPicture::Remove);
    tbtnClear =
        toolButton(Toolbar1, QStringLiteral("tbtnClear"), QStringLiteral("Clear"), ToolPicture::Clear);
    Toolbar1->addSeparator();
    tbtnStart =
        toolButton(Toolbar1, QStringLiteral("tbtnStart"), QStringLiteral("Start"), ToolPicture::Start);
    tbtnStop = toolButton(Toolbar1, QStringLiteral("tbtnStop"), QStringLiteral("Stop"), ToolPicture::Stop);
    // Holds the whole run and lets it go on; its hint (and name) says what a click does now.
    tbtnPause =
        toolButton(Toolbar1, QStringLiteral("tbtnPause"), QStringLiteral("Pause"), ToolPicture::Pause);
    Toolbar1->addSeparator();
    tbtnSetting =
        toolButton(Toolbar1, QStringLiteral("tbtnSetting"), QStringLiteral("Settings"), ToolPicture::Setting);
    Toolbar1->addSeparator();
    tbtnAbout =
        toolButton(Toolbar1, QStringLiteral("tbtnAbout"), QStringLiteral("About"), ToolPicture::About);
    tbtnHelp = toolButton(Toolbar1, QStringLiteral("tbtnHelp"), QStringLiteral("Help"), ToolPicture::Help);
    // These need tasks or a running batch, so they start disabled; the add, settings, about and
    // help buttons are usable from the start.
    for (QToolButton* b : {tbtnUp, tbtnDown, tbtnRemove, tbtnClear, tbtnStart, tbtnStop, tbtnPause})
        b->setEnabled(false);

    auto* central = named(new QWidget(this), QStringLiteral("centralWidget"), QStringLiteral("Main Window"));
    setCentralWidget(central);
    // panMain gets stretch 1 (added further down); the "<>" bar and panProfile have fixed widths,
    // so every change of the window's width goes to the task side.
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // panMain: the task list with a blank strip at its left, the bottom strips under both.
    panMain = named(new QWidget(central), QStringLiteral("panMain"), QStringLiteral("Task Panel"));
    auto* mainColumn = new QVBoxLayout(panMain);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->setSpacing(0);
    panLeft = named(new QWidget(panMain), QStringLiteral("panLeft"), QStringLiteral("Left Margin"));
    // Fixed 10 pixels; fitFirstSize counts this width into the list side and subtracts it from
    // ListWidth.
    panLeft->setFixedWidth(10);
    listRow->addWidget(panLeft);

    // The view shows taskModel_ directly; rows in the view are rows in the model, which
    // selectedRows and the grid code rely on.
    ltvTask = named(new QTreeView(panMain), QStringLiteral("ltvTask"), QStringLiteral("Task List"));
    ltvTask->setModel(taskModel_);
    // Only the last column gets the delegate; the view is its parent, so it is deleted with the
    // view.
    ltvTask->setItemDelegateForColumn(TaskListModel::kColumns - 1, new StatusProgressDelegate(ltvTask));
    // A flat list: no branch decorations or expanding, since the tasks have no children.
    ltvTask->setRootIsDecorated(false);
    ltvTask->setItemsExpandable(false);
    ltvTask->setUniformRowHeights(true);
    ltvTask->setAllColumnsShowFocus(true);
    // Several rows can be selected, always whole rows; selectedRows reports them in list order.
    ltvTask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ltvTask->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No in-place editing and no sorting, so the order seen is the model's order, which only the
    // Up and Down buttons and list edits change.
    ltvTask->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ltvTask->setSortingEnabled(false);
    // Right-clicks emit customContextMenuRequested, which connectHandlers turns into ppmTask
    // popping up.
    ltvTask->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header cannot be clicked or rearranged, and the last column is not stretched: column
    // widths come from FirstColumnWidths and ltvTaskResize, not from the header.
    ltvTask->header()->setSectionsClickable(false);
    ltvTask->header()->setSectionsMovable(false);
    ltvTask->header()->setStretchLastSection(false);
    ltvTask->header()->setSortIndicatorShown(false);
    // Stretch 1: the list takes all spare width and height of the task side.
    listRow->addWidget(ltvTask, 1);
    mainColumn->addLayout(listRow, 1);

    panBottom = named(new QWidget(panMain), QStringLiteral("panBottom"), QStringLiteral("Bottom Panel"));
    // Fixed 77 pixels, the height of both strips, which are laid at the same place (0, 0) in
    // panBottomRight and overlap exactly; which one is seen is up to the code that shows them.
    panBottom->setFixedHeight(77);
    auto* bottomLayout = new QHBoxLayout(panBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    panBottomRight =
        named(new QWidget(panBottom), QStringLiteral("panBottomRight"), QStringLiteral("Bottom Strips"));
    bottomLayout->addWidget(panBottomRight);
    mainColumn->addWidget(panBottom);

    // Both strips have fixed places; FormResize moves their right-hand controls with the width.
    panBottomCenter =
        named(new QWidget(panBottomRight), QStringLiteral("panBottomCenter"), QStringLiteral("Settings"));
    // Fixed 607 wide with fixed places; the combo box runs from 75 to 509 and the Setting button
    // from 517 to 597, leaving 10 pixels to the strip's edge.
    panBottomCenter->setGeometry(0, 0, 607, 77);
    caption(panBottomCenter, QStringLiteral("labProfile"), QStringLiteral("Profile:"), QRect(5, 15, 69, 16));
    cmbProfile =
        named(new QComboBox(panBottomCenter), QStringLiteral("cmbProfile"), QStringLiteral("Profile"));
    cmbProfile->setGeometry(75, 12, 434, 22);
    bbtnSetting = named(new QPushButton(QStringLiteral("&Setting"), panBottomCenter),
                        QStringLiteral("bbtnSetting"), QStringLiteral("Setting"));
    bbtnSetting->setGeometry(517, 11, 80, 25);
    caption(panBottomCenter, QStringLiteral("labOutputPath"), QStringLiteral("Output Path:"),
            QRect(5, 47, 69, 16));
    edtOutputdir =
        named(new QLineEdit(panBottomCenter), QStringLiteral("edtOutputdir"), QStringLiteral("Output Path"));
    // The path box runs from 75 to 424, Browse from 432 to 512, Open from 517 to 597, the same
    // right edge as the Setting button above.
    edtOutputdir->setGeometry(75, 44, 349, 22);
    bbtnBrowser = named(new QPushButton(QStringLiteral("&Browse"), panBottomCenter),
                        QStringLiteral("bbtnBrowser"), QStringLiteral("Browse"));
    bbtnBrowser->setGeometry(432, 43, 80, 25);
    bbtnOpen = named(new QPushButton(QStringLiteral("&Open"), panBottomCenter), QStringLiteral("bbtnOpen"),
                     QStringLiteral("Open"));
    bbtnOpen->setGeometry(517, 43, 80, 25);

    panBottomLeft =
        named(new QWidget(panBottomRight), QStringLiteral("panBottomLeft"), QStringLiteral("Progress"));
    panBottomLeft->setGeometry(0, 0, 607, 77);
    // The top line: each caption as wide as its text, each value right after it.
    const QFontMetrics metrics(panBottomLeft->font());
    // The running x of the top line: place sets a label at x (y 6) and moves x past it. If
    // "Converting:" measures 60 pixels, its caption takes 64 (8 to 72), the file name 72 to 294,
    // and after the 6-pixel gap "Time Elapsed:" starts at 300.
    int x = 8;
    const auto place = [&](QLabel* label, int width) {
        label->setGeometry(x, 6, width, 16);
        x += width;
    };
    const auto captionAt = [&](const QString& objectName, const QString& text) {
        place(caption(panBottomLeft, objectName, text, QRect()), metrics.horizontalAdvance(text) + 4);
    };
    captionAt(QStringLiteral("labConverting"), QStringLiteral("Converting:"));
    // captionAt drops the label it makes, so the member is fetched back by the object name named
    // gave it.
    labConverting = panBottomLeft->findChild<QLabel*>(QStringLiteral("labConverting"));
    labConvertingFile = valueLabel(panBottomLeft, QStringLiteral("labConvertingFile"),
                                   QStringLiteral("No File"), QStringLiteral("Converting File"));
    place(labConvertingFile, 222); // fixed: a long name is cut, not widened
    // A 6-pixel gap between the file name and the time captions.
    x += 6;
    captionAt(QStringLiteral("labElapsedCaption"), QStringLiteral("Time Elapsed:"));
    labElapsed = valueLabel(panBottomLeft, QStringLiteral("labElapsed"), QStringLiteral("00:00:00"),
                            QStringLiteral("Time Elapsed"));
    // Sized for a text of the "00:00:00" form, with 8 pixels to spare.
    place(labElapsed, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 8);
    captionAt(QStringLiteral("labRemainingCaption"), QStringLiteral("Time Remaining:"));
    labRemaining = valueLabel(panBottomLeft, QStringLiteral("labRemaining"), QStringLiteral("00:00:00"),
                              QStringLiteral("Time Remaining"));
    place(labRemaining, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 8);
    // The right end of the top line, handed to fitFirstSize so the first window is wide enough to
    // show this line whole.
    const int stripLineEnd = x;
    caption(panBottomLeft, QStringLiteral("labCurrentCaption"), QStringLiteral("Current Progress:"),
            QRect(8, 30, 104, 16));
    pgbCurrent = named(new QProgressBar(panBottomLeft), QStringLiteral("pgbCurrent"),
                       QStringLiteral("Current Progress"));
    // Both bars run from 115 to 572; the percentage labels take 580 to 607, the strip's right
    // edge.
    pgbCurrent->setGeometry(115, 29, 457, 18);
    labCurProgress = valueLabel(panBottomLeft, QStringLiteral("labCurProgress"), QStringLiteral("0%"),
                                QStringLiteral("Current Progress Percent"));
    labCurProgress->setGeometry(580, 30, 27, 16);
    caption(panBottomLeft, QStringLiteral("labTotalCaption"), QStringLiteral("Total Progress:"),
            QRect(8, 54, 104, 16));
    pgbTotal =
        named(new QProgressBar(panBottomLeft), QStringLiteral("pgbTotal"), QStringLiteral("Total Progress"));
    pgbTotal->setGeometry(115, 53, 457, 18);
    labTotalProgress = valueLabel(panBottomLeft, QStringLiteral("labTotalProgress"), QStringLiteral("0%"),
                                  QStringLiteral("Total Progress Percent"));
    labTotalProgress->setGeometry(580, 54, 27, 16);
    // The percentages sit in 27 pixels at the strip's right edge; their font shrinks until "100%" fits.
    for (QLabel* label : {labCurProgress, labTotalProgress}) {
        QFont font = label->font();
        // Steps of half a point, never below 5: a 9-point font whose "100%" is too wide tries 8.5,
        // 8 and so on, and at 5 it stops even if the text still overflows. A font sized in pixels
        // reports a point size of -1 and is left as it is.
        while (QFontMetrics(font).horizontalAdvance(QStringLiteral("100%")) > label->width() &&
               font.pointSizeF() > 5)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
    for (QProgressBar* bar : {pgbCurrent, pgbTotal}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        // The bars draw no text of their own; the percentages are the labels beside them.
        bar->setTextVisible(false);
    }

    row->addWidget(panMain, 1);

    // The "<>" bar is a plain label with a resize cursor, not a splitter; its drags reach
    // eventFilter, which connectHandlers installs on it.
    panSplitter = named(new QLabel(QStringLiteral("<>"), central), QStringLiteral("panSplitter"),
                        QStringLiteral("Resize Profile Detail"));
    panSplitter->setFixedWidth(10);
    panSplitter->setAlignment(Qt::AlignCenter);
    panSplitter->setCursor(Qt::SizeHorCursor);
    row->addWidget(panSplitter);

    panProfile = named(new QWidget(central), QStringLiteral("panProfile"), QStringLiteral("Profile Panel"));
    // 200 is only the starting floor; fitFirstSize sets the final fixed width from the font.
    panProfile->setFixedWidth(200);
    auto* profileLayout = new QVBoxLayout(panProfile);
    profileLayout->setContentsMargins(0, 0, 0, 0);
    profileSplitter = named(new QSplitter(Qt::Vertical, panProfile), QStringLiteral("profileSplitter"),
                            QStringLiteral("Profile and Preview Splitter"));
    profileSplitter->setHandleWidth(4);
    // Neither the profile box nor the preview can be dragged down to nothing.
    profileSplitter->setChildrenCollapsible(false);
    profileLayout->addWidget(profileSplitter);
    row->addWidget(panProfile);

    buildProfileBox();
    buildPreviewPane();
    // Must follow both builders: it reads the grids, ScrollBox1, gpbProfile and panProfile's
    // width.
    fitFirstSize(stripLineEnd);

    // The list is the menu's parent, so the menu is deleted with the list.
    ppmTask = named(new QMenu(ltvTask), QStringLiteral("ppmTask"), QStringLiteral("Task Menu"));
    Open1 = menuItem(ppmTask, QStringLiteral("Open1"), QStringLiteral("Open"));
    ppmTask->addSeparator();
    AddFiles1 = menuItem(ppmTask, QStringLiteral("AddFiles1"), QStringLiteral("Add Files..."));
    AddDirectorys1 = menuItem(ppmTask, QStringLiteral("AddDirectorys1"), QStringLiteral("Add Directorys..."));
    ppmTask->addSeparator();
    Remove1 = menuItem(ppmTask, QStringLiteral("Remove1"), QStringLiteral("Remove"));
    Clear1 = menuItem(ppmTask, QStringLiteral("Clear1"), QStringLiteral("Clear"));
    RemoveCompleted1 =
        menuItem(ppmTask, QStringLiteral("RemoveCompleted1"), QStringLiteral("Remove Completed"));
    ConvertAgain1 = menuItem(ppmTask, QStringLiteral("ConvertAgain1"), QStringLiteral("Convert Again"));
    Undo1 = menuItem(ppmTask, QStringLiteral("Undo1"), QStringLiteral("Undo"));
    Undo1->setShortcut(QKeySequence::Undo);
    // The shortcut works wherever the window has the focus, not only while the menu is open.
    Undo1->setShortcutContext(Qt::WindowShortcut);
    // The same QAction serves the menu entry and the shortcut, so both reach Undo1Click; the
    // window holding it is what makes Ctrl+Z work with the menu closed.
    addAction(Undo1);
    ppmTask->addSeparator();
    // Starts as "Pause"; it calls the same handler as tbtnPause.
    PauseResume1 = menuItem(ppmTask, QStringLiteral("PauseResume1"), QStringLiteral("Pause"));

    // Ticks once a second once started; each tick calls timerTimeTimer (wired in connectHandlers).
    timerTime = new QTimer(this);
    timerTime->setObjectName(QStringLiteral("timerTime"));
    timerTime->setInterval(1000);
}

// Sets the grids' column widths, the profile box's width, the list's first column widths and the
// first window width, all from the fonts in use, and stores the list's resulting width in
// ListWidth.
void TMainForm::fitFirstSize(int stripLineEnd) {
    // The profile box is as wide as the longest key and the longest choice of the shipped profiles
    // need at the font in use, and never narrower than its design width.
    const QFontMetrics grid(vleVideo->font());
    // Each column is its longest text plus 12, floored at the design widths: if "Bit Exact
    // Algorithms" measures 120 pixels the key column is 132; if "All audio and subtitles" measures
    // 130 the value column is 142.
    const int keyWidth = qMax(95, grid.horizontalAdvance(QStringLiteral("Bit Exact Algorithms")) + 12);
    const int valueWidth = qMax(68, grid.horizontalAdvance(QStringLiteral("All audio and subtitles")) + 12);
    for (ValueListEditor* editor : {vleOutput, vleVideo, vleAudio, vleAdvanced})
        editor->setColumnWidths(keyWidth, valueWidth);
    // Taken from the style for these very widgets, so a style with wider scroll bars or frames is
    // counted.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, gpbProfile);
    // The group box's frame and margins, its layout's margins, the scroll bar.
    const int boxWidth = keyWidth + valueWidth + scrollBar + 2 * (frame + 2) + 12;
    // With the widths above, a 16-pixel scroll bar and a 1-pixel frame: 132 + 142 + 16 + 6 + 12 =
    // 308, so the box is 308 wide; with a small font the 200 floor holds.
    panProfile->setFixedWidth(qMax(200, boxWidth));

    // The list's columns as designed, the "Size" column as wide as a frame size with its aspect
    // ratios as the encoder reports it.
    const QFontMetrics list(ltvTask->font());
    FirstColumnWidths = {260, 90, 80, 100};
    // A "Size" text 190 pixels wide gives 206; a narrower one keeps the designed 80.
    FirstColumnWidths[2] = qMax(80, list.horizontalAdvance(QStringLiteral("1920x1080 [SAR 1:1 DAR 16:9]")) + 16);
    // The task side: the list's columns and its scroll bar, or the progress strip's top line.
    int columns = 0;
    for (int width : FirstColumnWidths)
        columns += width;
    // With a "Size" column of 206, the columns sum to 656; with panLeft's 10, a 16-pixel scroll
    // bar, a 1-pixel frame each side and 4 spare, the list side is 688.
    const int listSide = panLeft->width() + columns + scrollBar + 2 * ltvTask->frameWidth() + 4;
    // The wider of the list side and the strip's top line plus 8 decides the task side.
    const int taskSide = qMax(listSide, stripLineEnd + 8);
    // Continuing the example: 688 + 10 + 308 = 1006, above 798, so the window opens 1006 wide.
    const int width = qMax(798, taskSide + panSplitter->width() + panProfile->width());
    resize(width, 539);
    // The list's width at this size: the columns fit it as they are, and only a later change of the
    // window's width is spread over them.
    ListWidth = width - panSplitter->width() - panProfile->width() - panLeft->width();
}

// A group box (first in profileSplitter) holds a scroll area whose content stacks the four
// GridSections; the members for each section's panel, header button and grid are copied out so the
// handlers reach them directly.
void TMainForm::buildProfileBox() {
    gpbProfile = named(new QGroupBox(QStringLiteral("Profile Detail"), profileSplitter),
                       QStringLiteral("gpbProfile"), QStringLiteral("Profile Detail"));
    auto* boxLayout = new QVBoxLayout(gpbProfile);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    ScrollBox1 = named(new QScrollArea(gpbProfile), QStringLiteral("ScrollBox1"),
                       QStringLiteral("Profile Parameters"));
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    boxLayout->addWidget(ScrollBox1);

    auto* content =
        named(new QWidget, QStringLiteral("ScrollBox1Content"), QStringLiteral("Profile Parameters"));
    // The content is filled with the palette's Base colour, the background of the grids, so gaps
    // between and below them match.
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    content->setPalette(pal);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Each section starts at the design widths 95 and 68; fitFirstSize later widens all four grids
    // alike. A double-click on a header also opens or closes it.
    const auto section = [&](const QString& role, const QStringList& rows) {
        auto* sec = new GridSection(role, rows, content);
        sec->setHeaderDoubleClickToggles(true);
        sec->vle()->setColumnWidths(95, 68);
        stack->addWidget(sec);
        return sec;
    };
    secOutput = section(QStringLiteral("Output"), {QStringLiteral("New Filename"), QStringLiteral("Start Time"),
                                                   QStringLiteral("End Time"), QStringLiteral("Crop")});
    secVideo = section(QStringLiteral("Video"), kVideoDesignRows);
    secAudio = section(QStringLiteral("Audio"), kAudioDesignRows);
    secAdvanced = section(QStringLiteral("Advanced"), kAdvancedDesignRows);
    // Keeps the sections packed at the top when some are closed.
    stack->addStretch(1);
    ScrollBox1->setWidget(content);

    panOutput = secOutput->pan();
    panVideo = secVideo->pan();
    panAudio = secAudio->pan();
    panAdvanced = secAdvanced->pan();
    btnOutput = secOutput->btn();
    btnVideo = secVideo->btn();
    btnAudio = secAudio->btn();
    btnAdvanced = secAdvanced->btn();
    vleOutput = secOutput->vle();
    vleOutput->model()->setIniBacked(false); // a new file name may hold "["
    vleVideo = secVideo->vle();
    vleAudio = secAudio->vle();
    vleAdvanced = secAdvanced->vle();

    // The box is the splitter's first pane; stretch 1 gives it the spare height, while the preview
    // (stretch 0) keeps its size.
    profileSplitter->addWidget(gpbProfile);
    profileSplitter->setStretchFactor(0, 1);
}

// The preview's video area with a 10-pixel right margin, and under it a 54-pixel panel with the
// position slider and the Play, Pause and Stop buttons and the time.
void TMainForm::buildPreviewPane() {
    panPreview = named(new QWidget(profileSplitter), QStringLiteral("panPreview"), QStringLiteral("Preview"));
    auto* column = new QVBoxLayout(panPreview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* videoRow = new QHBoxLayout;
    videoRow->setContentsMargins(0, 0, 0, 0);
    videoRow->setSpacing(0);
    VideoWindow1 =
        named(new QVideoWidget(panPreview), QStringLiteral("VideoWindow1"), QStringLiteral("Preview Video"));
    // Filled black so the area is black when nothing is playing.
    VideoWindow1->setAutoFillBackground(true);
    QPalette black = VideoWindow1->palette();
    black.setColor(QPalette::Window, Qt::black);
    VideoWindow1->setPalette(black);
    // A 1x1 minimum lets the splitter shrink the video area as far as it likes.
    VideoWindow1->setMinimumSize(1, 1);
    videoRow->addWidget(VideoWindow1, 1);
    auto* margin =
        named(new QWidget(panPreview), QStringLiteral("panVideoMargin"), QStringLiteral("Preview Margin"));
    margin->setFixedWidth(10);
    videoRow->addWidget(margin);
    column->addLayout(videoRow, 1);

    panPreviewButton = named(new QWidget(panPreview), QStringLiteral("panPreviewButton"),
                             QStringLiteral("Preview Controls"));
    panPreviewButton->setFixedHeight(54);
    auto* buttonColumn = new QVBoxLayout(panPreviewButton);
    buttonColumn->setContentsMargins(0, 0, 0, 4);
    buttonColumn->setSpacing(3);
    TrackBar = named(new QSlider(Qt::Horizontal, panPreviewButton), QStringLiteral("TrackBar"),
                     QStringLiteral("Preview Position"));
    TrackBar->setFixedHeight(21);
    TrackBar->setTickPosition(QSlider::TicksAbove);
    // An empty range: the slider has nowhere to move before a file is previewed.
    TrackBar->setRange(0, 0);
    buttonColumn->addWidget(TrackBar);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(2);
    sbtnPlay =
        speedButton(panPreviewButton, QStringLiteral("sbtnPlay"), QStringLiteral("Play"), ToolPicture::Play);
    sbtnPause = speedButton(panPreviewButton, QStringLiteral("sbtnPause"), QStringLiteral("Pause / Resume"),
                            ToolPicture::Pause);
    sbtnStop =
        speedButton(panPreviewButton, QStringLiteral("sbtnStop"), QStringLiteral("Stop"), ToolPicture::Stop);
    labPreviewTime = valueLabel(panPreviewButton, QStringLiteral("labPreviewTime"),
                                QStringLiteral("00:00:00"), QStringLiteral("Preview Time"));
    labPreviewTime->setFixedSize(56, 22);
    labPreviewTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttons->addWidget(sbtnPlay);
    buttons->addWidget(sbtnPause);
    buttons->addWidget(sbtnStop);
    // The stretch pushes the time to the panel's right edge, away from the buttons.
    buttons->addStretch(1);
    buttons->addWidget(labPreviewTime);
    buttonColumn->addLayout(buttons);
    column->addWidget(panPreviewButton);

    profileSplitter->addWidget(panPreview);
    profileSplitter->setStretchFactor(1, 0);
    // The client height less the tool bar and the splitter handle, shared so the preview gets 177.
    profileSplitter->setSizes({539 - 75 - 4 - 177, 177});
}

// Runs after buildLayout, since every control it names must already exist. Tool buttons and menu
// items that do the same thing share one handler (Add Files and tbtnAddFile, Remove1 and
// tbtnRemove, PauseResume1 and tbtnPause, Open1 and a double click).
void TMainForm::connectHandlers() {
    connect(tbtnAddFile, &QToolButton::clicked, this, &TMainForm::tbtnAddFileClick);
    connect(tbtnAddDir, &QToolButton::clicked, this, &TMainForm::tbtnAddDirClick);
    connect(tbtnUp, &QToolButton::clicked, this, &TMainForm::tbtnUpClick);
    connect(tbtnDown, &QToolButton::clicked, this, &TMainForm::tbtnDownClick);
    connect(tbtnRemove, &QToolButton::clicked, this, &TMainForm::tbtnRemoveClick);
    connect(tbtnClear, &QToolButton::clicked, this, &TMainForm::tbtnClearClick);
    connect(tbtnStart, &QToolButton::clicked, this, &TMainForm::tbtnStartClick);
    connect(tbtnStop, &QToolButton::clicked, this, &TMainForm::tbtnStopClick);
    connect(tbtnSetting, &QToolButton::clicked, this, &TMainForm::tbtnSettingClick);
    connect(tbtnAbout, &QToolButton::clicked, this, &TMainForm::tbtnAboutClick);
    connect(tbtnHelp, &QToolButton::clicked, this, &TMainForm::tbtnHelpClick);

    connect(Open1, &QAction::triggered, this, &TMainForm::ltvTaskDblClick);
    connect(AddFiles1, &QAction::triggered, this, &TMainForm::tbtnAddFileClick);
    connect(AddDirectorys1, &QAction::triggered, this, &TMainForm::tbtnAddDirClick);
    connect(Remove1, &QAction::triggered, this, &TMainForm::tbtnRemoveClick);
    connect(Clear1, &QAction::triggered, this, &TMainForm::tbtnClearClick);
    connect(RemoveCompleted1, &QAction::triggered, this, &TMainForm::RemoveCompleted1Click);
    connect(ConvertAgain1, &QAction::triggered, this, &TMainForm::ConvertAgain1Click);
    connect(Undo1, &QAction::triggered, this, &TMainForm::Undo1Click);
    connect(PauseResume1, &QAction::triggered, this, &TMainForm::tbtnPauseClick);
    connect(tbtnPause, &QToolButton::clicked, this, &TMainForm::tbtnPauseClick);
    // ppmTaskPopup runs just before the menu appears, so it can set each entry for the current
    // selection.
    connect(ppmTask, &QMenu::aboutToShow, this, &TMainForm::ppmTaskPopup);
    // The menu shows whether Undo can be used now; Ctrl+Z asks the handler, which knows.
    connect(ppmTask, &QMenu::aboutToHide, Undo1, [this] { Undo1->setEnabled(true); });
    // The position comes in the viewport's coordinates, so the viewport maps it to the screen.
    connect(ltvTask, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ppmTask->popup(ltvTask->viewport()->mapToGlobal(pos)); });

    // A click on a row arrives as clicked (after the view has updated the selection); a click on the
    // empty part of the list is caught in eventFilter, since it also changes the selection.
    connect(ltvTask, &QAbstractItemView::clicked, this, &TMainForm::ltvTaskClick);
    // The grid's edits go to the first selected row, so the grid must show that row whichever way the
    // selection moved (keys, a right-click, a drag). A move keeps the first selected task first, and
    // then the grid, typed values included, is left alone.
    connect(ltvTask->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Compares the caption of the first selected row with gridTask_: with rows 3 and 5
        // selected and row 3's caption already in the grid, nothing is reloaded. With no selection
        // the caption is empty, which matches a grid that shows no task.
        const QVector<int> rows = selectedRows();
        const QString first = rows.isEmpty() ? QString() : taskModel_->caption(rows.first());
        if (first != gridTask_)
            ltvTaskClick();
    });
    // A double click on a row and the menu's Open both reach ltvTaskDblClick.
    connect(ltvTask, &QAbstractItemView::doubleClicked, this, &TMainForm::ltvTaskDblClick);
    // eventFilter sees the list's own events, the viewport's mouse events (where a click on the
    // empty part arrives), panMain's and the "<>" bar's.
    ltvTask->installEventFilter(this);
    ltvTask->viewport()->installEventFilter(this);
    panMain->installEventFilter(this);
    panSplitter->installEventFilter(this);

    // activated fires only when the user picks an entry, so filling or setting the combo box in
    // code does not call cmbProfileChange.
    connect(cmbProfile, &QComboBox::activated, this, &TMainForm::cmbProfileChange);
    connect(bbtnSetting, &QPushButton::clicked, this, &TMainForm::bbtnSettingClick);
    connect(bbtnBrowser, &QPushButton::clicked, this, &TMainForm::bbtnBrowserClick);
    connect(bbtnOpen, &QPushButton::clicked, this, &TMainForm::bbtnOpenClick);

    connect(btnOutput, &QPushButton::clicked, this, &TMainForm::btnOutputClick);
    connect(btnVideo, &QPushButton::clicked, this, &TMainForm::btnVideoClick);
    connect(btnAudio, &QPushButton::clicked, this, &TMainForm::btnAudioClick);
    connect(btnAdvanced, &QPushButton::clicked, this, &TMainForm::btnAdvancedClick);

    connect(vleOutput, &ValueListEditor::mousePressed, this, &TMainForm::vleOutputMouseDown);
    connect(vleOutput, &ValueListEditor::clicked, this, &TMainForm::vleOutputClick);
    // The output grid is checked on valueEdited from its model, a signal of edited values, not on
    // every change of its data.
    connect(vleOutput->model(), &ValueListModel::valueEdited, this, &TMainForm::vleOutputValidate);
    ValueListModel* video = vleVideo->model();
    // Any change of the video grid's contents calls vleVideoStringsChange: a value changed, rows
    // inserted, or the whole model reset.
    connect(video, &QAbstractItemModel::dataChanged, this, &TMainForm::vleVideoStringsChange);
    connect(video, &QAbstractItemModel::rowsInserted, this, &TMainForm::vleVideoStringsChange);
    connect(video, &QAbstractItemModel::modelReset, this, &TMainForm::vleVideoStringsChange);
    // A press in any of the other three grids repaints them all; the output grid has its own press
    // and click handlers above.
    for (ValueListEditor* grid : {vleVideo, vleAudio, vleAdvanced})
        connect(grid, &ValueListEditor::mousePressed, this, &TMainForm::repaintGrids);

    connect(timerTime, &QTimer::timeout, this, &TMainForm::timerTimeTimer);
    // The preview's buttons go to the preview handlers, and the slider's timer is left to the
    // preview code.
    connect(sbtnPlay, &QToolButton::clicked, this, &TMainForm::sbtnPlayClick);
    connect(sbtnPause, &QToolButton::clicked, this, &TMainForm::sbtnPauseClick);
    connect(sbtnStop, &QToolButton::clicked, this, &TMainForm::sbtnStopClick);
}

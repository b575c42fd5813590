/*
 * Builds the Settings dialog in code. It has a General tab whose controls are tied both ways to
 * the main window's AppSettings, and a Profiles tab where a profile picked from the main window's
 * catalogue is loaded into three collapsible grids. General choices are written into the settings
 * as each control changes. The output folder and the profile grids are written only by OK, or to a
 * new file by Save as. The constructor must build both pages before wiring signals, and it ends by
 * loading the stored settings so the controls start filled.
 */
#include "gui/dialogs/settingform.h"

#include "core/files/userfiles.h"
#include "core/profiles/profile.h"
#include "core/settings/appsettings.h"
#include "core/settings/preferences.h"
#include "core/text/tasktext.h"
#include "gui/mainwindow/desktop.h"
#include "gui/mainwindow/mainform.h"
#include "gui/widgets/gridsection.h"
#include "gui/widgets/valuelisteditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object and accessible names and hands the widget back, so a control can be made, named
// and stored in one expression.
template <typename W> W* named(W* widget, const QString& name, const QString& accessibleName) {
    widget->setObjectName(name);
    widget->setAccessibleName(accessibleName);
    return widget;
}

QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& caption) {
    // The accessible name is the caption without its mnemonic marker: "&Load Default" is heard as
    // "Load Default".
    auto* button = named(new QPushButton(caption, parent), name, QString(caption).remove(QLatin1Char('&')));
    // Enter in an edit box must not press a button behind the user's back.
    button->setAutoDefault(false);
    // Every dialog button starts at 75 by 25; a caller may widen one afterwards.
    button->setFixedSize(75, 25);
    return button;
}

} // namespace

TSettingForm::TSettingForm(TMainForm* mainForm, Desktop* desktop)
    : OwnerDialog(mainForm), main_(mainForm), desktop_(desktop) {
    setObjectName(QStringLiteral("SettingForm"));
    setWindowTitle(QStringLiteral("Settings"));
    // Of the 498-pixel height, the 5-pixel spacer and the 442-pixel tabs leave 51 for the button
    // row.
    setFixedSize(391, 498);

    auto* spacer = new QWidget(this);
    spacer->setObjectName(QStringLiteral("panSpacer"));
    spacer->setFixedHeight(5);

    pgcSetting = named(new QTabWidget(this), QStringLiteral("pgcSetting"), QStringLiteral("Settings pages"));
    pgcSetting->setFixedSize(391, 442);
    // Both pages are built here, before the connections below, because they create the controls
    // those connections use.
    buildGeneralPage();
    buildProfilesPage();

    btnDefault = dialogButton(this, QStringLiteral("btnDefault"), QStringLiteral("&Load Default"));
    // Widened from the common 75 for its longer caption.
    btnDefault->setFixedWidth(90);
    btnOK = dialogButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnCancel = dialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(spacer);
    layout->addWidget(pgcSetting);
    // Stretch 1 gives the button row all the height left under the tabs.
    layout->addLayout(buttons, 1);

    connect(btnDefault, &QPushButton::clicked, this, &TSettingForm::btnDefaultClick);
    connect(btnOK, &QPushButton::clicked, this, &TSettingForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSettingForm::btnCancelClick);
    connect(sbtnBrowse, &QToolButton::clicked, this, &TSettingForm::sbtnBrowseClick);
    connect(btnSaveAs, &QPushButton::clicked, this, &TSettingForm::btnSaveAsClick);
    // activated fires only when the user picks an entry, so setting the index in code loads no
    // profile.
    connect(cmbProfile, &QComboBox::activated, this, &TSettingForm::cmbProfileChange);
    for (GridSection* section : {secVideo, secAudio, secAdvanced}) {
        connect(section->btn(), &QPushButton::clicked, section, &GridSection::toggle);
        // A press in any grid repaints all three, not only the one pressed.
        connect(section->vle(), &ValueListEditor::mousePressed, this, &TSettingForm::repaintGrids);
    }

    // The general controls edit the settings as they change (so Cancel keeps what was changed, as it
    // always did), and show them whenever they change elsewhere.
    AppSettings* settings = main_->settings();
    connect(cmbSyn, &QComboBox::currentIndexChanged, settings, &AppSettings::setSynMode);
    connect(chkOpenDir, &QCheckBox::toggled, settings, &AppSettings::setOpenDir);
    connect(chkExit, &QCheckBox::toggled, settings, &AppSettings::setExitWhenDone);
    connect(chkTurnoff, &QCheckBox::toggled, settings, &AppSettings::setTurnOffWhenDone);
    // Only the Overwrite button is connected: choosing Rename unchecks it, which sends false.
    connect(rdbOverWrite, &QRadioButton::toggled, settings, &AppSettings::setOverwrite);
    connect(spnSimultaneousTasks, &QSpinBox::valueChanged, settings, &AppSettings::setSimultaneousTasks);
    connect(chkSubfolders, &QCheckBox::toggled, settings, &AppSettings::setIncludeSubfolders);
    // Any change to the settings, from here or elsewhere, is shown again; the display blocks the
    // controls' signals, so showing does not write the values back.
    connect(settings, &AppSettings::changed, this,
            [this] { showGeneralSettings(main_->settings()->general()); });

    // FormCreate: the catalogue as the main window listed it, nothing selected.
    for (int i = 0; i < main_->cmbProfile->count(); ++i)
        cmbProfile->addItem(main_->cmbProfile->itemText(i));
    // With no entry current, no profile is loaded until the user picks one.
    cmbProfile->setCurrentIndex(-1);
    // Last, once every control and connection exists, fills the output folder and the general
    // controls from the stored settings.
    LoadGeneralSettings();
}

void TSettingForm::buildGeneralPage() {
    TabSheet1 = named(new QWidget, QStringLiteral("TabSheet1"), QStringLiteral("General"));
    // The blanks pad the caption, which widens the tab.
    pgcSetting->addTab(TabSheet1, QStringLiteral("     General     "));

    auto* labOutputDir = named(new QLabel(QStringLiteral("Default Output Path:"), TabSheet1),
                               QStringLiteral("labOutputDir"), QStringLiteral("Default Output Path:"));
    edtOutputDir = named(new QLineEdit(TabSheet1), QStringLiteral("edtOutputDir"),
                         QStringLiteral("Default Output Path"));
    labOutputDir->setBuddy(edtOutputDir);
    sbtnBrowse = named(new QToolButton(TabSheet1), QStringLiteral("sbtnBrowse"),
                       QStringLiteral("Select the output directory"));
    sbtnBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    sbtnBrowse->setToolTip(QStringLiteral("Select the output directory."));
    sbtnBrowse->setAutoRaise(true);
    sbtnBrowse->setFixedSize(23, 22);

    auto* Label1 = named(new QLabel(QStringLiteral("Synchronization Mode:"), TabSheet1),
                         QStringLiteral("Label1"), QStringLiteral("Synchronization Mode:"));
    cmbSyn =
        named(new QComboBox(TabSheet1), QStringLiteral("cmbSyn"), QStringLiteral("Synchronization Mode"));
    cmbSyn->addItems(
        {QStringLiteral("Auto"), QStringLiteral("Force Mode"), QStringLiteral("Progressive Mode")});
    // Blank until the stored settings are shown.
    cmbSyn->setCurrentIndex(-1);
    Label1->setBuddy(cmbSyn);

    auto* Bevel2 = named(new QFrame(TabSheet1), QStringLiteral("Bevel2"), QStringLiteral("Separator"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);

    const auto check = [this](const QString& name, const QString& caption) {
        // Trimmed, so a trailing blank in a caption, as in chkOpenDir's, stays out of the
        // accessible name.
        return named(new QCheckBox(caption, TabSheet1), name, caption.trimmed());
    };
    chkOpenDir = check(QStringLiteral("chkOpenDir"),
                       QStringLiteral("Open the output directory when the task is completed. "));
    chkExit =
        check(QStringLiteral("chkExit"), QStringLiteral("Exit the program when the task is completed."));
    chkTurnoff = check(QStringLiteral("chkTurnoff"),
                       QStringLiteral("Turn off the computer when the task is completed."));

    auto* gpbOverWrite = named(new QGroupBox(QStringLiteral("Output File Overwrite"), TabSheet1),
                               QStringLiteral("gpbOverWrite"), QStringLiteral("Output File Overwrite"));
    rdbOverWrite = named(new QRadioButton(QStringLiteral("Overwrite"), gpbOverWrite),
                         QStringLiteral("rdbOverWrite"), QStringLiteral("Overwrite"));
    rdbRename =
        named(new QRadioButton(QStringLiteral("Not overwrite (Rename to <Filename> + Index"), gpbOverWrite),
              QStringLiteral("rdbRename"), QStringLiteral("Not overwrite (Rename to <Filename> + Index"));
    // Only a starting state; the stored setting replaces it when shown. Both buttons are children
    // of one group box, so they exclude each other.
    rdbOverWrite->setChecked(true);
    auto* groupLayout = new QVBoxLayout(gpbOverWrite);
    groupLayout->addWidget(rdbOverWrite);
    groupLayout->addWidget(rdbRename);

    auto* labSimultaneousTasks =
        named(new QLabel(QStringLiteral("Simultaneous tasks:"), TabSheet1),
              QStringLiteral("labSimultaneousTasks"), QStringLiteral("Simultaneous tasks:"));
    spnSimultaneousTasks = named(new QSpinBox(TabSheet1), QStringLiteral("spnSimultaneousTasks"),
                                 QStringLiteral("Simultaneous tasks"));
    // Below 1 stands "Automatic": as many as keep the processors busy with the chosen profile.
    spnSimultaneousTasks->setRange(kAutomaticTasks, kMaxSimultaneousTasks);
    spnSimultaneousTasks->setSpecialValueText(QStringLiteral("Automatic"));
    // The spin box shows its special text at its minimum, so it starts as "Automatic".
    spnSimultaneousTasks->setValue(kAutomaticTasks);
    labSimultaneousTasks->setBuddy(spnSimultaneousTasks);
    auto* tasksRow = new QHBoxLayout;
    tasksRow->addWidget(spnSimultaneousTasks);
    tasksRow->addStretch();

    chkSubfolders = check(QStringLiteral("chkSubfolders"), QStringLiteral("Include subfolders"));

    auto* grid = new QGridLayout(TabSheet1);
    grid->setContentsMargins(12, 16, 12, 12);
    grid->setVerticalSpacing(10);
    grid->addWidget(labOutputDir, 0, 0);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(2);
    folderRow->addWidget(edtOutputDir);
    folderRow->addWidget(sbtnBrowse);
    grid->addLayout(folderRow, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cmbSyn, 1, 1);
    grid->addWidget(Bevel2, 2, 0, 1, 2);
    grid->addWidget(chkOpenDir, 3, 0, 1, 2);
    grid->addWidget(chkExit, 4, 0, 1, 2);
    grid->addWidget(chkTurnoff, 5, 0, 1, 2);
    grid->addWidget(gpbOverWrite, 6, 0, 1, 2);
    grid->addWidget(labSimultaneousTasks, 7, 0);
    grid->addLayout(tasksRow, 7, 1);
    grid->addWidget(chkSubfolders, 8, 0, 1, 2);
    // The empty row 9 takes the spare height, keeping the controls at the top of the page.
    grid->setRowStretch(9, 1);
}

void TSettingForm::buildProfilesPage() {
    TabSheet2 = named(new QWidget, QStringLiteral("TabSheet2"), QStringLiteral("Profiles"));
    pgcSetting->addTab(TabSheet2, QStringLiteral("     Profiles     "));

    cmbProfile = named(new QComboBox(TabSheet2), QStringLiteral("cmbProfile"), QStringLiteral("Profile"));
    cmbProfile->setEditable(false);
    btnSaveAs = dialogButton(TabSheet2, QStringLiteral("btnSaveAs"), QStringLiteral("&Save as..."));

    ScrollBox1 =
        named(new QScrollArea(TabSheet2), QStringLiteral("ScrollBox1"), QStringLiteral("Profile Detail"));
    ScrollBox1->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox1Content"));
    // The window colour behind the grids; set as the palette's window colour rather than a background
    // role, which the header strips would inherit.
    content->setAutoFillBackground(true);
    QPalette windowColour = content->palette();
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    content->setPalette(windowColour);

    const auto section = [content](const QString& role, const QStringList& rows) {
        auto* s = new GridSection(role, rows, content);
        // Every grid gets the same columns: 160 pixels for names, 200 for values.
        s->vle()->setColumnWidths(160, 200);
        return s;
    };
    secVideo = section(QStringLiteral("Video"), kVideoDesignRows);
    secAudio = section(QStringLiteral("Audio"), kAudioDesignRows);
    secAdvanced = section(QStringLiteral("Advanced"), kAdvancedDesignRows);
    // The editors are kept apart from their sections for saving the profiles and repainting the
    // grids.
    vleVideo = secVideo->vle();
    vleAudio = secAudio->vle();
    vleAdvanced = secAdvanced->vle();

    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(secVideo);
    stack->addWidget(secAudio);
    stack->addWidget(secAdvanced);
    // The stretch keeps collapsed sections packed at the top of the scroll area.
    stack->addStretch();
    ScrollBox1->setWidget(content);

    auto* top = new QHBoxLayout;
    top->addWidget(cmbProfile, 1);
    top->addWidget(btnSaveAs);
    auto* page = new QVBoxLayout(TabSheet2);
    page->setContentsMargins(4, 6, 4, 4);
    page->addLayout(top);
    page->addWidget(ScrollBox1, 1);
}

QString TSettingForm::ProfilePathOfSelection() const {
    // The file behind the selected entry, found under the program folder by the entry's text.
    return ProfilePath(main_->AppDir, cmbProfile->currentText());
}

void TSettingForm::reportFailure(const QString& error) {
    // A warning owned by this dialog, so it appears over it rather than over the main window.
    desktop_->message(this, error, QStringLiteral("Reelwright"), Desktop::Icon::Warning);
}

void TSettingForm::showGeneralSettings(const GeneralSettings& settings) {
    // Showing is not editing: the controls' own signals stay quiet.
    const QSignalBlocker blocks[] = {QSignalBlocker(cmbSyn),
                                     QSignalBlocker(chkOpenDir),
                                     QSignalBlocker(chkExit),
                                     QSignalBlocker(chkTurnoff),
                                     QSignalBlocker(rdbOverWrite),
                                     QSignalBlocker(rdbRename),
                                     QSignalBlocker(spnSimultaneousTasks),
                                     QSignalBlocker(chkSubfolders)};
    // An index outside the combo's items shows as blank: synMode 5 with three items gives -1.
    const bool known = settings.synMode >= 0 && settings.synMode < cmbSyn->count();
    cmbSyn->setCurrentIndex(known ? settings.synMode : -1);
    chkOpenDir->setChecked(settings.openDir);
    chkExit->setChecked(settings.exit);
    chkTurnoff->setChecked(settings.turnoff);
    // The two buttons share a group, so checking one clears the other.
    (settings.overwrite ? rdbOverWrite : rdbRename)->setChecked(true);
    // A value outside the spin box's range is clamped to that range by the spin box.
    spnSimultaneousTasks->setValue(settings.simultaneousTasks);
    chkSubfolders->setChecked(settings.includeSubfolders);
}

void TSettingForm::LoadGeneralSettings() {
    // The stored settings are read into AppSettings first, so the controls show whatever it holds
    // afterwards; a failed read is still shown and then reported.
    const PreferencesResult result = main_->settings()->load();
    edtOutputDir->setText(main_->settings()->outputFolder());
    showGeneralSettings(main_->settings()->general());
    if (!result.ok)
        main_->reportUserFileError(result.error);
}

// The controls as they stand, with synMode -1 when no mode is chosen.
GeneralSettings TSettingForm::shownGeneralSettings() const {
    GeneralSettings settings;
    settings.outputPath = edtOutputDir->text();
    settings.synMode = cmbSyn->currentIndex();
    settings.openDir = chkOpenDir->isChecked();
    settings.exit = chkExit->isChecked();
    settings.turnoff = chkTurnoff->isChecked();
    settings.overwrite = rdbOverWrite->isChecked();
    settings.simultaneousTasks = spnSimultaneousTasks->value();
    settings.includeSubfolders = chkSubfolders->isChecked();
    return settings;
}

void TSettingForm::SaveGeneralSettings() {
    // The general choices are already in AppSettings through the live connections; only the output
    // folder is taken from the edit box.
    GeneralSettings settings = main_->settings()->general();
    settings.outputPath = edtOutputDir->text();
    const PreferencesResult result = WriteGeneralSettings(main_->AppDir, settings);
    if (!result.ok)
        main_->reportUserFileError(result.error);
}

void TSettingForm::btnDefaultClick() {
    if (!desktop_->askYesNo(this, QStringLiteral("Are you sure to load the default preferences?"),
                            QStringLiteral("Load Default")))
        return;
    // The output folder reaches the main window only with OK; the rest is the settings at once.
    QString folder;
    // loadDefaults resets AppSettings and hands the default output folder back separately, so only
    // the edit box receives it here.
    const PreferencesResult result = main_->settings()->loadDefaults(&folder);
    edtOutputDir->setText(folder);
    showGeneralSettings(main_->settings()->general());
    if (!result.ok)
        main_->reportUserFileError(result.error);
}

void TSettingForm::btnOKClick() {
    // The main window's folder is set first, so it changes even if writing the settings fails.
    main_->edtOutputdir->setText(edtOutputDir->text());
    SaveGeneralSettings();
    const QString path = ProfilePathOfSelection();
    if (QFileInfo::exists(path)) {
        QString error;
        const std::array<const ValueListModel*, 3> grids{vleVideo->model(), vleAudio->model(),
                                                         vleAdvanced->model()};
        // A shipped profile in a program folder the user may not write is saved as the user's own
        // profile of the same name, which takes its place from then on.
        const QString ownFolder = UserFiles::UserProfileDir(main_->AppDir);
        if (!QFileInfo(path).isWritable() && !path.startsWith(ownFolder)) {
            const QString own = ownFolder + cmbProfile->currentText() + QStringLiteral(".cvp");
            // If the user's folder cannot be made, no copy is attempted and that folder error is
            // reported.
            if (!UserFiles::EnsureDir(ownFolder, &error) || !SaveProfileAs(path, own, grids, &error))
                reportFailure(error);
        } else if (!SaveProfile(path, grids, &error)) {
            reportFailure(error);
        }
    }
    // When the main window shows the same profile, it reloads it so the edits apply there at once;
    // the dialog closes even after a reported failure.
    if (main_->cmbProfile->currentText() == cmbProfile->currentText())
        main_->cmbProfileChange();
    close();
}

void TSettingForm::btnCancelClick() {
    close();
}

void TSettingForm::cmbProfileChange() {
    const QString path = ProfilePathOfSelection();
    // A selection with no file behind it leaves the grids as they were.
    if (!QFileInfo::exists(path))
        return;
    QString error;
    // No extension is wanted here, hence the null pointer; any error is still reported.
    LoadProfileIntoSections(path, {secVideo, secAudio, secAdvanced}, nullptr, &error);
    if (!error.isEmpty())
        reportFailure(error);
}

void TSettingForm::btnSaveAsClick() {
    // The dialog opens in the user's profile folder, made on first use, so a saved profile joins the
    // catalogue at the next start.
    const QString folder = UserFiles::UserProfileDir(main_->AppDir);
    QString folderError;
    // A folder that cannot be made is reported, but the save dialog still opens.
    if (!UserFiles::EnsureDir(folder, &folderError))
        main_->reportUserFileError(folderError);
    const std::optional<QString> target =
        desktop_->saveFile(this, QStringLiteral("Profiles (*.cvp)|*.cvp"), QStringLiteral(".cvp"), folder);
    // Cancelled: nothing is written.
    if (!target)
        return;
    const QString source = ProfilePathOfSelection();
    // Without a profile behind the selection there is nothing to copy, and nothing to say.
    if (!QFileInfo::exists(source))
        return;
    QString error;
    // Writes the chosen file from the selected profile and the three grids' current values; the
    // selection itself is left unchanged.
    if (!SaveProfileAs(source, *target, {vleVideo->model(), vleAudio->model(), vleAdvanced->model()}, &error))
        reportFailure(error);
}

void TSettingForm::sbtnBrowseClick() {
    const std::optional<QString> folder =
        desktop_->selectFolder(this, QStringLiteral("Select the output directory."));
    // Cancelling the folder picker leaves the edit box as it was.
    if (folder)
        edtOutputDir->setText(EnsureBackslash(*folder));
}

void TSettingForm::repaintGrids() {
    // Each grid's viewport is scheduled for repainting.
    for (ValueListEditor* grid : {vleVideo, vleAudio, vleAdvanced})
        grid->viewport()->update();
}

void TSettingForm::FormShow() {
    // Each call starts from the main window's folder, so a folder changed earlier and then
    // cancelled is dropped.
    edtOutputDir->setText(main_->edtOutputdir->text());
}

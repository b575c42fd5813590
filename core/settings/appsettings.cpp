/*
 * Holds the general settings and the chosen profile's name as plain values, and emits changed()
 * only when a setter really alters one of them. The number of simultaneous tasks is clamped to
 * kAutomaticTasks..kMaxSimultaneousTasks by both setters that take it. Loading and saving go
 * through the preferences functions, and loading feeds the values through setGeneral.
 */
#include "core/settings/appsettings.h"

AppSettings::AppSettings(const QString& appDir, QObject* parent) : QObject(parent), appDir_(appDir) {
    // Until load() runs, the output folder is the default folder rather than empty.
    values_.outputPath = DefaultOutputFolder();
}

// Shared by the single-field setters: an equal value is neither written nor signalled.
template <typename T> void AppSettings::assign(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit changed();
}

void AppSettings::setGeneral(const GeneralSettings& given) {
    GeneralSettings values = given;
    // The value is clamped before the comparison, so a given 12 becomes 8 and, against a stored 8,
    // signals nothing.
    values.simultaneousTasks = qBound(kAutomaticTasks, given.simultaneousTasks, kMaxSimultaneousTasks);
    const GeneralSettings& v = values_;
    // The fields are compared one by one, because GeneralSettings declares no equality operator.
    const bool same = v.outputPath == values.outputPath && v.synMode == values.synMode &&
                      v.openDir == values.openDir && v.exit == values.exit && v.turnoff == values.turnoff &&
                      v.overwrite == values.overwrite && v.simultaneousTasks == values.simultaneousTasks &&
                      v.includeSubfolders == values.includeSubfolders;
    if (same)
        return;
    values_ = values;
    emit changed();
}

void AppSettings::setOutputFolder(const QString& folder) {
    assign(values_.outputPath, folder);
}

void AppSettings::setSynMode(int mode) {
    assign(values_.synMode, mode);
}

void AppSettings::setOpenDir(bool on) {
    assign(values_.openDir, on);
}

void AppSettings::setExitWhenDone(bool on) {
    assign(values_.exit, on);
}

void AppSettings::setTurnOffWhenDone(bool on) {
    assign(values_.turnoff, on);
}

void AppSettings::setOverwrite(bool on) {
    assign(values_.overwrite, on);
}

void AppSettings::setSimultaneousTasks(int tasks) {
    assign(values_.simultaneousTasks, qBound(kAutomaticTasks, tasks, kMaxSimultaneousTasks));
}

void AppSettings::setIncludeSubfolders(bool on) {
    assign(values_.includeSubfolders, on);
}

void AppSettings::setProfileName(const QString& name) {
    assign(profileName_, name);
}

PreferencesResult AppSettings::load() {
    GeneralSettings values;
    const PreferencesResult result = ReadGeneralSettings(appDir_, &values);
    setGeneral(values);
    return result;
}

PreferencesResult AppSettings::loadDefaults(QString* outputPath) {
    GeneralSettings values;
    const PreferencesResult result = ReadDefaultSettings(appDir_, &values);
    *outputPath = values.outputPath;
    // The current folder is kept: the "Default" section's folder goes out only through
    // *outputPath.
    values.outputPath = values_.outputPath;
    setGeneral(values);
    return result;
}

PreferencesResult AppSettings::saveGeneral() const {
    return WriteGeneralSettings(appDir_, values_);
}

PreferencesResult AppSettings::saveAll(int profileIndex) const {
    return WritePreferences(appDir_, profileIndex, values_, profileName_);
}

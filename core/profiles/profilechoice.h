#pragma once
// A profile's switches without a window: the values a freshly loaded profile shows in the three
// grids, changed by "Caption=Value" settings, turned into the switch text of a run.

#include <QList>
#include <QString>
#include <QStringList>

struct ProfileChoice {
    QString switches;   // BuildSwitches of the profile with the shown values
    QString profileExt; // "." + the profile's Type
};

// Splits "Caption=Value" at its first "="; false when there is none or the caption is empty.
// Blanks around the caption are dropped; the value is kept as it stands.
bool SplitSetting(const QString& text, QString* caption, QString* value);

// Loads the profile at path as the window shows it, applies settings ("Caption=Value" each, the
// caption matched ignoring letter case, later settings winning) and builds the switches. A value for
// a parameter with a pick list must be one of its captions (matched ignoring letter case), or a value
// in the parameter's range for the encoders the profile then picks (paramrange.h: a quality level, a
// bit rate, a frame size for "Video Size"); a plain parameter takes any text unless it is read-only. Returns false with a one-line *error naming what
// is wrong (missing profile, malformed setting, unknown caption, a value not offered with the
// choices listed, a read-only parameter); nothing is written into the profile by the choices.
bool ChooseProfileSwitches(const QString& path, const QStringList& settings, ProfileChoice* out,
                           QString* error);

// One parameter as the window's grids show a freshly loaded profile, and what "Caption=Value" takes.
struct ProfileRow {
    QString caption;
    QString value;
    QString takes; // the choices and the range, "(cannot be changed)", or "any text on one line"
};

// The parameters of the profile at path, video, audio and advanced grid in turn. False with a
// one-line *error as ChooseProfileSwitches gives it when the profile cannot be read.
bool DescribeProfile(const QString& path, QList<ProfileRow>* rows, QString* error);

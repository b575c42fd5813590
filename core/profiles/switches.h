#pragma once
// The encoder switches of a run: one " cmd argument" piece per parameter of the profile, the
// argument taken from the profile file or from what the main window's grids show.

#include <QString>

#include <array>

class ValueListModel;

// Appends to text the switches of the profile at path, in parameter order (ProfileParameters), with the
// grids' current values (video, audio, advanced; a parameter's grid chosen as by the loader). A list
// parameter's argument is the Value item at the position of the shown caption (matched ignoring case); a
// shown text matching no caption is passed on as it stands; a matched caption without a Value item adds
// nothing. A plain read-only parameter uses the file's Value, an editable one the shown text. An
// empty cmd or argument adds nothing; the argument "\" gives the switch alone (" cmd "). A missing or
// unreadable file returns text unchanged.
// Two optional keys compose one switch from several parameters: Format puts the argument into a
// text in place of "%1" (e.g. "scale=%1:flags=lanczos"); Join (e.g. ",") makes the argument extend
// the earlier piece with the same cmd, separated by the Join text, instead of adding a piece of its
// own (several filters in one "-vf"). A piece with nothing earlier to join stands where it is. In the
// Format and the argument of such a parameter, %5B, %5D, %2C and %25 stand for "[", "]", "," and "%",
// which a profile's value cannot hold.
QString BuildSwitches(const QString& profilePath, std::array<const ValueListModel*, 3> grids,
                      const QString& text = {});

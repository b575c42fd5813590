#pragma once
// Where the user's own files live: preferences, the user's profiles and the saved task list. The
// shipped profiles stay in the program folder; everything the program writes goes to the user's
// folders after the XDG rules, except for a portable copy: a program folder that the user may write
// and that already holds "Preferences.ini" keeps using it. No other unit builds these paths.

#include <QString>

namespace UserFiles {

// True when appDir (ends in "/") is a portable copy: writable and already holding "Preferences.ini".
bool IsPortable(const QString& appDir);

// $XDG_CONFIG_HOME/reelwright/ (else ~/.config/reelwright/), or appDir for a portable copy.
QString ConfigDir(const QString& appDir);
// $XDG_DATA_HOME/reelwright/Profiles/ (else ~/.local/share/reelwright/Profiles/), or
// appDir + "Profiles/" for a portable copy.
QString UserProfileDir(const QString& appDir);
// $XDG_STATE_HOME/reelwright/ (else ~/.local/state/reelwright/), or appDir for a portable copy.
QString StateDir(const QString& appDir);

// The folder named by an XDG variable when it holds an absolute path, else home + fallback
// (relative values are ignored, as the XDG rules say). Ends in "/".
QString XdgBase(const char* variable, const QString& fallbackBelowHome);

// Creates folder and its parents when missing; false with *error ("Cannot create <folder>: <reason>")
// when that fails or a file stands in the way.
bool EnsureDir(const QString& folder, QString* error = nullptr);

// The folder for the sockets and locks of the user's running programs: $XDG_RUNTIME_DIR (made when it
// is missing), else a private folder of the user's in the temporary folder. Ends in "/". A folder of
// that name that another user owns or others may enter is never used: then a private folder in the
// user's cache folder ($XDG_CACHE_HOME/reelwright/run/, else ~/.cache/reelwright/run/) is, and
// *notice says why. Empty, with *error, when no such folder can be had.
QString RuntimeDir(QString* error = nullptr, QString* notice = nullptr);

} // namespace UserFiles

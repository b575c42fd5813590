#pragma once
// The profiles a user chooses from, for the window and the command line alike: the shipped profiles
// and the user's own joined (the user's wins on a name), sorted; the profile a first run chooses; a
// profile named on a command line; and which profile the stored preferences choose.

#include <QString>
#include <QStringList>

#include <optional>

namespace Catalogue {

// The profile a first run chooses, when the catalogue holds it.
QString FirstRunProfile();

// The names of every profile, in the order the profile chooser lists them (ProfileCatalogue).
QStringList Names(const QString& appDir);

// Position of name in names: the exact name first, else the first equal to it ignoring letter case;
// -1 when none is.
int Find(const QStringList& names, const QString& name);

// The position in names of the profile the preferences choose. A stored name that names a profile
// wins. A file without a name (written by an older build) is read by its index, which the chooser takes
// as it stands (a position outside names selects nothing, -1). A stored name that is gone, or no
// choice stored at all, gives the first-run profile, else the first profile. -1 for an empty catalogue.
int ChosenIndex(const QStringList& names, const std::optional<QString>& storedName,
                const std::optional<int>& storedIndex);

} // namespace Catalogue

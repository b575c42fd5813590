// How the program names itself to the desktop: the name users read and the id of its desktop entry,
// which the icon and the launcher's entry share.
#pragma once

namespace AppIdentity {

inline constexpr char kName[] = "Reelwright";
inline constexpr char kDesktopId[] = "org.reelwright.reelwright";

} // namespace AppIdentity

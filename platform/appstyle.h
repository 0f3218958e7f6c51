#pragma once
// The application's widget style: the platform's own, except that the icons
// of the overflow buttons of menu and tool bars are read from Qt's resources
// only when such a button is first drawn. Every menu bar makes its overflow
// button at once, and reading those icons scans and loads all of Qt's image
// format plugins – a cost at start for a button that stays hidden while the
// menus fit.

namespace plat {

// Call once, after the application object exists and before any widget.
void InstallApplicationStyle();

}  // namespace plat

#pragma once

#include <string>
#include <vector>

class QWidget;

namespace qvt::test {

// The captions of `window` that show cut off, as far as that can be told from
// the widgets: a label without word wrap, a button, check box or radio
// button, a tool button, a tab, a group box title, a header section or the
// shown entry of a combo box that is narrower than its text in its own font,
// or a window title longer than its title bar can hold. Only what is shown
// counts. Each finding reads "<object name>: <text> (<needed> > <room>)".
std::vector<std::string> ClippedCaptions(QWidget* window);

// Room a title bar leaves beside the title for the window's icon, buttons and
// margins; a window narrower than its title (in bold type) and this has its
// title elided by the window manager.
inline constexpr int kTitleBarAllowance = 80;

} // namespace qvt::test

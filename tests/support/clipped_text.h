#pragma once

#include <string>
#include <vector>

class QWidget;

namespace qvt::test {

// The captions of `window` that show cut off, as far as that can be told from
// the widgets: a label without word wrap, a button, check box or radio
// button, a tool button, a tab, a group box title, a header section or the
// shown entry of a combo box that is narrower than its text in its own font;
// a label or button lower than its text; a wrapped label with fewer lines of
// room than its text has; or a window title longer than its title bar can
// hold. Only what is shown counts. Each finding reads
// "<object name>: <text> (<needed> > <room>)".
std::vector<std::string> ClippedCaptions(QWidget* window);

// The tools of the shown tool bars of `window` that have no room on their bar,
// hidden behind its extension arrow: "<bar> has no room for <text>" each.
// Apart from the captions, as the tools stay at hand through the arrow and a
// bar may well run short under larger type.
std::vector<std::string> ToolsWithoutRoom(QWidget* window);

// Room a title bar leaves beside the title for the window's icon, buttons and
// margins; a window narrower than its title (in bold type) and this has its
// title elided by the window manager.
inline constexpr int kTitleBarAllowance = 80;

} // namespace qvt::test

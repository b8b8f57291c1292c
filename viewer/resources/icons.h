// SPDX-License-Identifier: Apache-2.0
// The program icon and the toolbar images, drawn in code so the program
// carries no image files and they stay sharp at any size.
#pragma once
#include <QIcon>
#include <QImage>

namespace res {

// Icon 128: a report page with a waveform.
QIcon ProgramIcon();
// The same drawing as one image of size x size pixels, for the icon theme.
QImage ProgramIconImage(int size);

// The toolbar image of a command; a null icon for a command without one.
QIcon ToolbarIcon(int id);

}  // namespace res

// SPDX-License-Identifier: Apache-2.0
// The program's menus, toolbar, accelerators and command prompts as plain
// tables; the main frame builds its actions and bars from them. Texts are
// the English source texts, marked for Qt's translation: menu entries and
// titles, the zoom names and the status texts in the context "Menu", the
// prompts in "Prompt" (QCoreApplication::translate(context, text) shows them).
#pragma once
#include <QtGlobal>
#include <span>

namespace res {

// One menu entry. id 0 is a separator; id cmd::RecentFile1 stands for the
// whole recent-file list. text uses '&' for the mnemonic and '\t' before
// the shortcut text.
struct MenuEntry {
  const char* text;
  int id;
};

struct Menu {
  const char* title;
  std::span<const MenuEntry> entries;
};

// Menu 128 (no document window) or 129 (a document window open).
std::span<const Menu> MenuBar(int resource);

// Toolbar 128 from left to right; id 0 is a separator.
std::span<const int> ToolbarButtons();

// Accelerator table 128: key sequences in Qt's portable text form.
struct Accelerator {
  const char* keys;
  int id;
};
std::span<const Accelerator> Accelerators();

// The status prompt of a command, with the tool tip after '\n' when it has
// one; nullptr for a command without a prompt.
const char* CommandPrompt(int id);

// The program's title (string 57344 and string 128).
inline constexpr const char* kAppTitle = "Pelmora";
inline constexpr const char* kReady = QT_TRANSLATE_NOOP("Menu", "Ready");

// Zoom box entries, indexed by zoom mode.
inline constexpr const char* kZoomNames[4] = {QT_TRANSLATE_NOOP("Menu", "Zoom 100%"), QT_TRANSLATE_NOOP("Menu", "Fit to window"),
                                               QT_TRANSLATE_NOOP("Menu", "Fit to width"),
                                               QT_TRANSLATE_NOOP("Menu", "Fit to height")};

}  // namespace res

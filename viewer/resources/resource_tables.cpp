// SPDX-License-Identifier: Apache-2.0
#include "resources/resource_tables.h"

#include "resources/command_ids.h"

namespace res {
namespace {

constexpr MenuEntry kFile128[] = {
    {"&Open...\tCtrl+O", cmd::FileOpen}, {"&Find...\tCtrl+F", cmd::Find}, {nullptr, 0},
    {nullptr, cmd::RecentFile1},         {nullptr, 0},                    {"E&xit\tCtrl+Q", cmd::AppExit},
};
constexpr MenuEntry kView128[] = {
    {"&Toolbar", cmd::ViewToolbar},
    {"&Status Bar", cmd::ViewStatusBar},
    {nullptr, 0},
    {"Options...", cmd::Options},
};
constexpr MenuEntry kHelp[] = {{"&About Pelmora...", cmd::AppAbout}};

constexpr MenuEntry kFile129[] = {
    {"&Open...\tCtrl+O", cmd::FileOpen},
    {"&Find...\tCtrl+F", cmd::Find},
    {"&Close", cmd::FileClose},
    {"&Save As...", cmd::FileSaveAs},
    {nullptr, 0},
    {"Page setup", cmd::FilePageSetup},
    {"Print...\tCtrl+P", cmd::FilePrint},
    {"Send to &PACS...", cmd::FileSendToPacs},
    {nullptr, 0},
    {nullptr, cmd::RecentFile1},
    {nullptr, 0},
    {"E&xit\tCtrl+Q", cmd::AppExit},
};
constexpr MenuEntry kEdit129[] = {
    {"&Copy\tCtrl+C", cmd::EditCopy},
    {"Copy &Text\tCtrl+Shift+C", cmd::EditCopyText},
    {"&Select Text\tCtrl+Shift+T", cmd::SelectText},
    {nullptr, 0},
    {"&Find in Report...\tCtrl+Shift+F", cmd::FindInReport},
    {"Find &Next\tF3", cmd::FindNext},
    {"Find &Previous\tShift+F3", cmd::FindPrevious},
};
constexpr MenuEntry kView129[] = {
    {"&Toolbar", cmd::ViewToolbar},
    {"&Status Bar", cmd::ViewStatusBar},
    {nullptr, 0},
    {"Options...", cmd::Options},
    {nullptr, 0},
    {"&Zoom (100%)\tCtrl+0", cmd::ZoomActual},
    {"&Fit to window", cmd::FitWindow},
    {"Fit to &width", cmd::FitWidth},
    {"Fit to &height", cmd::FitHeight},
    {nullptr, 0},
    {"Zoom &In\tCtrl++", cmd::ZoomIn},
    {"Zoom &Out\tCtrl+-", cmd::ZoomOut},
    {nullptr, 0},
    {"Ne&xt Report\tCtrl+PgDown", cmd::NextReport},
    {"P&revious Report\tCtrl+PgUp", cmd::PreviousReport},
};
constexpr MenuEntry kWindow129[] = {
    {"&New Window", cmd::WindowNew},
    {"&Cascade", cmd::WindowCascade},
    {"&Tile", cmd::WindowTile},
    {"&Arrange Icons", cmd::WindowArrange},
    {nullptr, 0},
    {"C&lose Window\tCtrl+W", cmd::WindowClose},
};

constexpr Menu kMenu128[] = {{"&File", kFile128}, {"&View", kView128}, {"&Help", kHelp}};
constexpr Menu kMenu129[] = {{"&File", kFile129}, {"&Edit", kEdit129}, {"&View", kView129},
                             {"&Window", kWindow129}, {"&Help", kHelp}};

constexpr int kToolbar[] = {cmd::FileOpen, cmd::FileSaveAs, 0, cmd::EditCopy, cmd::SelectText, 0, cmd::FilePrint, 0,
                            cmd::Find,     0,              cmd::ZoomBox, 0, cmd::AppAbout};

constexpr Accelerator kAccelerators[] = {
    {"Ctrl+O", cmd::FileOpen},  {"Ctrl+F", cmd::Find},      {"Ctrl+S", cmd::FileSaveAs},
    {"Ctrl+P", cmd::FilePrint}, {"Ctrl+C", cmd::EditCopy},  {"Ctrl+Ins", cmd::EditCopy},
    // Shortcuts of document viewers; the first key of a command is the one
    // its menu entry shows.
    {"Ctrl+Q", cmd::AppExit},   {"Ctrl+0", cmd::ZoomActual}, {"Ctrl++", cmd::ZoomIn},
    {"Ctrl+=", cmd::ZoomIn},    {"Ctrl+-", cmd::ZoomOut},    {"Ctrl+W", cmd::WindowClose},
    {"Ctrl+F4", cmd::WindowClose},
    // Plain PageDown and PageUp scroll the page; with Ctrl they step
    // through the reports of the folder.
    {"Ctrl+PgDown", cmd::NextReport}, {"Ctrl+PgUp", cmd::PreviousReport},
    // The page's text; Ctrl+F stays the archive search and Ctrl+C the page picture.
    {"Ctrl+Shift+C", cmd::EditCopyText}, {"Ctrl+Shift+T", cmd::SelectText},
    {"Ctrl+Shift+F", cmd::FindInReport}, {"F3", cmd::FindNext}, {"Shift+F3", cmd::FindPrevious},
};

struct Prompt {
  int id;
  const char* text;
};
constexpr Prompt kPrompts[] = {
    {cmd::FileOpen, "Open an existing document\nOpen"},
    {cmd::FileSaveAs, "Save the active document as an image file\nSave"},
    {cmd::EditCopy, "Copy the selection and put it on the Clipboard\nCopy"},
    {cmd::EditCopyText, "Copy the selected text, or all the text of the page, to the Clipboard\nCopy Text"},
    {cmd::SelectText, "Drag over the page to select its text instead of moving the page\nSelect Text"},
    {cmd::FindInReport, "Find words on the page of the active report\nFind in Report"},
    {cmd::FindNext, "Show the next match on the page\nFind Next"},
    {cmd::FindPrevious, "Show the previous match on the page\nFind Previous"},
    {cmd::FilePrint, "Print the active document\nPrint"},
    {cmd::FileSendToPacs, "Send the active report, or the selected search results, to a PACS\nSend to PACS"},
    {cmd::Find, "Search the archive\nSearch"},
    {cmd::AppAbout, "Show the program's version and support contacts\nAbout"},
    {cmd::ZoomActual, "Do not scale the image"},
    {cmd::FitWindow, "Make the image fit in window"},
    {cmd::Options, "Set default options for this application\nChange the options"},
    {cmd::FilePageSetup, "Setup the page parameters\nPage setup"},
    {cmd::FileClose, "Close the active document\nClose"},
    {cmd::RecentFile1 + 0, "Open this document"},
    {cmd::RecentFile1 + 1, "Open this document"},
    {cmd::RecentFile1 + 2, "Open this document"},
    {cmd::RecentFile1 + 3, "Open this document"},
    {cmd::AppExit, "Quit the application\nExit"},
    {cmd::WindowNew, "Open another window on the active document\nNew Window"},
    {cmd::WindowCascade, "Arrange the windows so that they overlap\nCascade Windows"},
    {cmd::WindowTile, "Arrange the windows side by side without overlapping\nTile Windows"},
    {cmd::ZoomIn, "Enlarge the page by one zoom step\nZoom In"},
    {cmd::ZoomOut, "Reduce the page by one zoom step\nZoom Out"},
    {cmd::WindowClose, "Close the active window\nClose Window"},
    {cmd::NextReport, "Open the next report of this report's folder\nNext Report"},
    {cmd::PreviousReport, "Open the previous report of this report's folder\nPrevious Report"},
    {cmd::WindowArrange, "Arrange the minimised windows along the bottom\nArrange Icons"},
    {cmd::ViewToolbar, "Show or hide the toolbar\nToggle Toolbar"},
    {cmd::ViewStatusBar, "Show or hide the status bar\nToggle Status Bar"},
};

}  // namespace

std::span<const Menu> MenuBar(int resource) {
  if (resource == cmd::MenuDocument) return kMenu129;
  return kMenu128;
}

std::span<const int> ToolbarButtons() { return kToolbar; }

std::span<const Accelerator> Accelerators() { return kAccelerators; }

const char* CommandPrompt(int id) {
  for (const Prompt& p : kPrompts)
    if (p.id == id) return p.text;
  return nullptr;
}

}  // namespace res

// SPDX-License-Identifier: Apache-2.0
#include "resources/resource_tables.h"

#include <QtGlobal>

#include "resources/command_ids.h"

namespace res {
namespace {

constexpr MenuEntry kFile128[] = {
    {QT_TRANSLATE_NOOP("Menu", "&Open...\tCtrl+O"), cmd::FileOpen}, {QT_TRANSLATE_NOOP("Menu", "&Find...\tCtrl+F"), cmd::Find}, {nullptr, 0},
    {nullptr, cmd::RecentFile1},         {nullptr, 0},                    {QT_TRANSLATE_NOOP("Menu", "E&xit\tCtrl+Q"), cmd::AppExit},
};
constexpr MenuEntry kView128[] = {
    {QT_TRANSLATE_NOOP("Menu", "&Toolbar"), cmd::ViewToolbar},
    {QT_TRANSLATE_NOOP("Menu", "&Status Bar"), cmd::ViewStatusBar},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "Options..."), cmd::Options},
};
constexpr MenuEntry kHelp[] = {{QT_TRANSLATE_NOOP("Menu", "&About Pelmora..."), cmd::AppAbout}};

constexpr MenuEntry kFile129[] = {
    {QT_TRANSLATE_NOOP("Menu", "&Open...\tCtrl+O"), cmd::FileOpen},
    {QT_TRANSLATE_NOOP("Menu", "&Find...\tCtrl+F"), cmd::Find},
    {QT_TRANSLATE_NOOP("Menu", "&Close"), cmd::FileClose},
    {QT_TRANSLATE_NOOP("Menu", "&Save As..."), cmd::FileSaveAs},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "Page setup"), cmd::FilePageSetup},
    {QT_TRANSLATE_NOOP("Menu", "Print...\tCtrl+P"), cmd::FilePrint},
    {QT_TRANSLATE_NOOP("Menu", "Send to &PACS..."), cmd::FileSendToPacs},
    {nullptr, 0},
    {nullptr, cmd::RecentFile1},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "E&xit\tCtrl+Q"), cmd::AppExit},
};
constexpr MenuEntry kEdit129[] = {
    {QT_TRANSLATE_NOOP("Menu", "&Copy\tCtrl+C"), cmd::EditCopy},
    {QT_TRANSLATE_NOOP("Menu", "Copy &Text\tCtrl+Shift+C"), cmd::EditCopyText},
    {QT_TRANSLATE_NOOP("Menu", "&Select Text\tCtrl+Shift+T"), cmd::SelectText},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "&Find in Report...\tCtrl+Shift+F"), cmd::FindInReport},
    {QT_TRANSLATE_NOOP("Menu", "Find &Next\tF3"), cmd::FindNext},
    {QT_TRANSLATE_NOOP("Menu", "Find &Previous\tShift+F3"), cmd::FindPrevious},
};
constexpr MenuEntry kView129[] = {
    {QT_TRANSLATE_NOOP("Menu", "&Toolbar"), cmd::ViewToolbar},
    {QT_TRANSLATE_NOOP("Menu", "&Status Bar"), cmd::ViewStatusBar},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "Options..."), cmd::Options},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "&Zoom (100%)\tCtrl+0"), cmd::ZoomActual},
    {QT_TRANSLATE_NOOP("Menu", "&Fit to window"), cmd::FitWindow},
    {QT_TRANSLATE_NOOP("Menu", "Fit to &width"), cmd::FitWidth},
    {QT_TRANSLATE_NOOP("Menu", "Fit to &height"), cmd::FitHeight},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "Zoom &In\tCtrl++"), cmd::ZoomIn},
    {QT_TRANSLATE_NOOP("Menu", "Zoom &Out\tCtrl+-"), cmd::ZoomOut},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "Ne&xt Report\tCtrl+PgDown"), cmd::NextReport},
    {QT_TRANSLATE_NOOP("Menu", "P&revious Report\tCtrl+PgUp"), cmd::PreviousReport},
};
constexpr MenuEntry kWindow129[] = {
    {QT_TRANSLATE_NOOP("Menu", "&New Window"), cmd::WindowNew},
    {QT_TRANSLATE_NOOP("Menu", "&Cascade"), cmd::WindowCascade},
    {QT_TRANSLATE_NOOP("Menu", "&Tile"), cmd::WindowTile},
    {QT_TRANSLATE_NOOP("Menu", "&Arrange Icons"), cmd::WindowArrange},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("Menu", "C&lose Window\tCtrl+W"), cmd::WindowClose},
};

constexpr Menu kMenu128[] = {{QT_TRANSLATE_NOOP("Menu", "&File"), kFile128}, {QT_TRANSLATE_NOOP("Menu", "&View"), kView128}, {QT_TRANSLATE_NOOP("Menu", "&Help"), kHelp}};
constexpr Menu kMenu129[] = {{QT_TRANSLATE_NOOP("Menu", "&File"), kFile129}, {QT_TRANSLATE_NOOP("Menu", "&Edit"), kEdit129}, {QT_TRANSLATE_NOOP("Menu", "&View"), kView129},
                             {QT_TRANSLATE_NOOP("Menu", "&Window"), kWindow129}, {QT_TRANSLATE_NOOP("Menu", "&Help"), kHelp}};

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
    {cmd::FileOpen, QT_TRANSLATE_NOOP("Prompt", "Open an existing document\nOpen")},
    {cmd::FileSaveAs, QT_TRANSLATE_NOOP("Prompt", "Save the active document as an image file\nSave")},
    {cmd::EditCopy, QT_TRANSLATE_NOOP("Prompt", "Copy the selection and put it on the Clipboard\nCopy")},
    {cmd::EditCopyText, QT_TRANSLATE_NOOP("Prompt", "Copy the selected text, or all the text of the page, to the Clipboard\nCopy Text")},
    {cmd::SelectText, QT_TRANSLATE_NOOP("Prompt", "Drag over the page to select its text instead of moving the page\nSelect Text")},
    {cmd::FindInReport, QT_TRANSLATE_NOOP("Prompt", "Find words on the page of the active report\nFind in Report")},
    {cmd::FindNext, QT_TRANSLATE_NOOP("Prompt", "Show the next match on the page\nFind Next")},
    {cmd::FindPrevious, QT_TRANSLATE_NOOP("Prompt", "Show the previous match on the page\nFind Previous")},
    {cmd::FilePrint, QT_TRANSLATE_NOOP("Prompt", "Print the active document\nPrint")},
    {cmd::FileSendToPacs, QT_TRANSLATE_NOOP("Prompt", "Send the active report, or the selected search results, to a PACS\nSend to PACS")},
    {cmd::Find, QT_TRANSLATE_NOOP("Prompt", "Search the archive\nSearch")},
    {cmd::AppAbout, QT_TRANSLATE_NOOP("Prompt", "Show the program's version and support contacts\nAbout")},
    {cmd::ZoomActual, QT_TRANSLATE_NOOP("Prompt", "Do not scale the image")},
    {cmd::FitWindow, QT_TRANSLATE_NOOP("Prompt", "Make the image fit in window")},
    {cmd::Options, QT_TRANSLATE_NOOP("Prompt", "Set default options for this application\nChange the options")},
    {cmd::FilePageSetup, QT_TRANSLATE_NOOP("Prompt", "Setup the page parameters\nPage setup")},
    {cmd::FileClose, QT_TRANSLATE_NOOP("Prompt", "Close the active document\nClose")},
    {cmd::RecentFile1 + 0, QT_TRANSLATE_NOOP("Prompt", "Open this document")},
    {cmd::RecentFile1 + 1, QT_TRANSLATE_NOOP("Prompt", "Open this document")},
    {cmd::RecentFile1 + 2, QT_TRANSLATE_NOOP("Prompt", "Open this document")},
    {cmd::RecentFile1 + 3, QT_TRANSLATE_NOOP("Prompt", "Open this document")},
    {cmd::AppExit, QT_TRANSLATE_NOOP("Prompt", "Quit the application\nExit")},
    {cmd::WindowNew, QT_TRANSLATE_NOOP("Prompt", "Open another window on the active document\nNew Window")},
    {cmd::WindowCascade, QT_TRANSLATE_NOOP("Prompt", "Arrange the windows so that they overlap\nCascade Windows")},
    {cmd::WindowTile, QT_TRANSLATE_NOOP("Prompt", "Arrange the windows side by side without overlapping\nTile Windows")},
    {cmd::ZoomIn, QT_TRANSLATE_NOOP("Prompt", "Enlarge the page by one zoom step\nZoom In")},
    {cmd::ZoomOut, QT_TRANSLATE_NOOP("Prompt", "Reduce the page by one zoom step\nZoom Out")},
    {cmd::WindowClose, QT_TRANSLATE_NOOP("Prompt", "Close the active window\nClose Window")},
    {cmd::NextReport, QT_TRANSLATE_NOOP("Prompt", "Open the next report of this report's folder\nNext Report")},
    {cmd::PreviousReport, QT_TRANSLATE_NOOP("Prompt", "Open the previous report of this report's folder\nPrevious Report")},
    {cmd::WindowArrange, QT_TRANSLATE_NOOP("Prompt", "Arrange the minimised windows along the bottom\nArrange Icons")},
    {cmd::ViewToolbar, QT_TRANSLATE_NOOP("Prompt", "Show or hide the toolbar\nToggle Toolbar")},
    {cmd::ViewStatusBar, QT_TRANSLATE_NOOP("Prompt", "Show or hide the status bar\nToggle Status Bar")},
};

}  // namespace

std::span<const Menu> MenuBar(int resource) {
  // Every value other than cmd::MenuDocument, an unknown one included, gets the smaller bar.
  if (resource == cmd::MenuDocument) return kMenu129;
  return kMenu128;
}

std::span<const int> ToolbarButtons() { return kToolbar; }

std::span<const Accelerator> Accelerators() { return kAccelerators; }

const char* CommandPrompt(int id) {
  // A linear search in which the first row with the id wins, so a second row for the same command
  // would never be seen.
  for (const Prompt& p : kPrompts)
    if (p.id == id) return p.text;
  return nullptr;
}

}  // namespace res

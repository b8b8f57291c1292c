// SPDX-License-Identifier: Apache-2.0
// Numeric command identifiers shared by menus, toolbar, accelerators and the
// command routing of frames, views, documents and the application.
#pragma once

namespace cmd {
constexpr int ZoomActual = 32771;     // "&Zoom (100%)"
constexpr int FitWidth = 32772;       // "Fit to &width"
constexpr int FitHeight = 32773;      // "Fit to &height"
constexpr int FitWindow = 32774;      // "&Fit to window"
constexpr int ZoomBox = 32775;        // the toolbar's zoom box
constexpr int Options = 32776;        // "Options..."
constexpr int Find = 32777;           // "&Find..."
constexpr int ZoomIn = 32780;         // "Zoom &In": one zoom step up
constexpr int ZoomOut = 32781;        // "Zoom &Out": one zoom step down
constexpr int WindowClose = 32782;    // "C&lose Window": the active document window
constexpr int NextReport = 32783;     // "Ne&xt Report": the next report of the active report's folder
constexpr int PreviousReport = 32784; // "P&revious Report": the one before it
constexpr int FileSendToPacs = 32790; // "Send to &PACS...": the active report or the selected results
constexpr int EditCopyText = 32791;   // "Copy &Text": the selected texts, or the page's text
constexpr int FindInReport = 32792;   // "&Find in Report...": the find bar of the active view
constexpr int FindNext = 32793;       // "Find &Next"
constexpr int FindPrevious = 32794;   // "Find &Previous"
constexpr int SelectText = 32795;     // "&Select Text": dragging selects text instead of moving the page
constexpr int FileOpen = 57601;
constexpr int FileClose = 57602;
constexpr int FileSaveAs = 57604;
constexpr int FilePageSetup = 57605;
constexpr int FilePrintSetup = 57606;
constexpr int FilePrint = 57607;
constexpr int FilePrintDirect = 57608;
constexpr int RecentFile1 = 57616;    // recent-file entries 57616 to 57619
constexpr int RecentFileCount = 4;
constexpr int EditCopy = 57634;
constexpr int WindowNew = 57648;
constexpr int WindowArrange = 57649;
constexpr int WindowCascade = 57650;
constexpr int WindowTile = 57651;
constexpr int AppAbout = 57664;
constexpr int AppExit = 57665;
constexpr int ViewToolbar = 59392;
constexpr int ViewStatusBar = 59393;

// Resource numbers.
constexpr int MenuNoDocument = 128;   // menu shown with no document window
constexpr int MenuDocument = 129;     // menu shown while a document window is open
}  // namespace cmd

// SPDX-License-Identifier: Apache-2.0
// Every setting of the program, declared once: its group, its key as stored,
// its type and its default. Readers and writers name these, never the key
// text or the default again.
#pragma once

namespace settings {

struct IntKey {
  const char* group;
  const char* name;
  int fallback;  // the default, also for a stored value that is not a number
};

struct TextKey {
  const char* group;
  const char* name;
  const char* fallback;  // null: the caller gives the default (see kArchive)
};

inline constexpr char kOptionsGroup[] = "options";
inline constexpr char kWindowGroup[] = "Main Window";
inline constexpr char kRecentGroup[] = "Recent File List";
inline constexpr char kPacsGroup[] = "pacs";

// Group "options", in the order the program reads them.
inline constexpr TextKey kArchive{kOptionsGroup, "archive", nullptr};  // default: the platform's archive folder
inline constexpr TextKey kImages{kOptionsGroup, "images", ""};
inline constexpr TextKey kPreviousExt{kOptionsGroup, "Previous Ext", "kxr"};
inline constexpr IntKey kZoom{kOptionsGroup, "zoom", 0};  // read clamped to 0..3
inline constexpr IntKey kColors{kOptionsGroup, "Number of colors", 1};
inline constexpr IntKey kDocuments{kOptionsGroup, "Number of Documents", 1};
// Page margins in thousandths of an inch, the print scale in hundredths of a per cent.
inline constexpr IntKey kPageLeft{kOptionsGroup, "page.left", 250};
inline constexpr IntKey kPageTop{kOptionsGroup, "page.top", 250};
inline constexpr IntKey kPageRight{kOptionsGroup, "page.right", 250};
inline constexpr IntKey kPageBottom{kOptionsGroup, "page.bottom", 250};
inline constexpr IntKey kPrintScaleX{kOptionsGroup, "print.scalex", 10000};
inline constexpr IntKey kPrintScaleY{kOptionsGroup, "print.scaley", 10000};

// Group "Main Window": the main window's normal geometry (a width or height
// of 0: none stored) and whether it and its report windows were maximised.
inline constexpr IntKey kWindowX{kWindowGroup, "x", 0};
inline constexpr IntKey kWindowY{kWindowGroup, "y", 0};
inline constexpr IntKey kWindowWidth{kWindowGroup, "width", 0};
inline constexpr IntKey kWindowHeight{kWindowGroup, "height", 0};
inline constexpr IntKey kWindowMaximized{kWindowGroup, "maximized", 0};
inline constexpr IntKey kChildrenMaximized{kWindowGroup, "report windows maximized", 0};

// Group "pacs": where Send to PACS sends, and the kind of object ("image"
// or "pdf"); read with the port's range and the kind checked.
inline constexpr TextKey kPacsHost{kPacsGroup, "host", ""};
inline constexpr IntKey kPacsPort{kPacsGroup, "port", 104};
inline constexpr TextKey kPacsCalledAet{kPacsGroup, "called AE title", ""};
inline constexpr TextKey kPacsCallingAet{kPacsGroup, "calling AE title", "PELMORA"};
inline constexpr TextKey kPacsKind{kPacsGroup, "kind", "image"};
// The colour page's pixels in an image: "rgb" (every reader shows it) or "palette".
inline constexpr TextKey kPacsColour{kPacsGroup, "colour", "rgb"};
// DICOM over TLS (1) or plain (0), and the PEM files it uses. Only the
// files' paths are kept: never a key's contents or a passphrase.
inline constexpr IntKey kPacsTls{kPacsGroup, "tls", 0};
inline constexpr TextKey kPacsCaFile{kPacsGroup, "CA certificates file", ""};
inline constexpr TextKey kPacsCertFile{kPacsGroup, "certificate file", ""};
inline constexpr TextKey kPacsKeyFile{kPacsGroup, "private key file", ""};
// The name the PACS's certificate must hold when it is not the host.
inline constexpr TextKey kPacsTlsServerName{kPacsGroup, "TLS server name", ""};
// How the PACS is asked whether it holds each object: "find" (C-FIND),
// "commit" (Storage Commitment, answered on the port "commit port" of ours;
// 0: none given) or "none" (counted as sent, not verified).
inline constexpr TextKey kPacsVerify{kPacsGroup, "verify", "find"};
inline constexpr IntKey kPacsCommitPort{kPacsGroup, "commit port", 0};

// Group "Recent File List": keys File1 to File4, most recent first.
inline constexpr int kRecentEntries = 4;

}  // namespace settings

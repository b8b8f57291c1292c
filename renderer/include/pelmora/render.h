// The renderer's public face: a report file's bytes in, one page raster out.
#pragma once
#include <cstdint>
#include <string>

namespace pelmora {

constexpr int kPageWidth = 2400;   // pixels a row, 8 inches at 300 dpi
constexpr int kPageHeight = 3150;  // rows, 10.5 inches at 300 dpi
constexpr int kDotsPerInch = 300;
constexpr uint32_t kHeaderSize = 4869;  // the fixed head record
constexpr uint32_t kColourRowBytes = 2400;
constexpr uint32_t kGreyRowBytes = 1200;
constexpr uint32_t kColourRasterBytes = kColourRowBytes * kPageHeight;  // 7 560 000
constexpr uint32_t kGreyRasterBytes = kGreyRowBytes * kPageHeight;      // 3 780 000

// RenderPage statuses.
constexpr int16_t kStatusOk = 0;
constexpr int16_t kStatusTooShort = 3;  // fewer than 4869 bytes
constexpr int16_t kStatusInvalid = 104; // refused by the decoder

// Head record fields read by the archive search (offset, size).
constexpr uint32_t kPatientNameOffset = 32, kPatientNameSize = 30;
constexpr uint32_t kPatientIdOffset = 62, kPatientIdSize = 30;
constexpr uint32_t kExamDateOffset = 92, kExamDateSize = 22;
constexpr uint32_t kSearchHeadBytes = 114;
constexpr uint8_t kSignature = 0xFE;
constexpr uint8_t kVersion = 1;

// Folders searched for fonts and pictures before the built-in copies.
// An empty string skips that source.
struct DataFolders {
  std::string graphic;  // searched first
  std::string program;  // the program's own folder, searched second
};

// The graphic folder of this platform and the running executable's folder.
DataFolders DefaultDataFolders();
// The running executable's folder with its closing separator; empty when
// the system does not tell.
std::string ExecutableFolder();

// Renders the report in fileBytes into raster: the pixel memory of a
// bottom-up 2400 x 3150 bitmap, 8 bits a pixel (7 560 000 bytes) when
// eightBit is not 0, else 4 bits a pixel (3 780 000 bytes). Returns
// kStatusOk, kStatusTooShort or kStatusInvalid; on the latter two the raster
// is left untouched. Safe to call on several threads at once.
int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit);
int16_t RenderPage(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize, int eightBit,
                   const DataFolders& folders);

// Makes a fixed-size code page 437 text safe to draw: bytes 8 to 31 become
// blanks and, without a NUL among the first size bytes, byte size - 1
// becomes NUL. Colour codes 1 to 7 and bytes 127 to 255 stay.
void SanitizeText(uint8_t* text, uint32_t size);

}  // namespace pelmora

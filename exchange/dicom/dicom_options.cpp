// SPDX-License-Identifier: Apache-2.0
// The checks of the texts given for DICOM attributes, in a file of its own:
// programs check the options before they know whether a DICOM file is made,
// and this needs nothing of the DICOM library.
#include <string>

#include "exchange/dicom/dicom_object.h"

namespace pelmora::exchange {

namespace {

// Code points of a UTF-8 text, or -1 when it is not valid UTF-8.
long CodePoints(const std::string& s) {
  long count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!length || i + length > s.size()) return -1;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
    i += length;
  }
  return count;
}

Status CheckText(const std::string& text, const char* option, long maxCharacters) {
  const long count = CodePoints(text);
  if (count < 0) return Status::Error(std::string(option) + " is not valid UTF-8 text");
  if (count > maxCharacters)
    return Status::Error(std::string(option) + " has more than " + std::to_string(maxCharacters) + " characters");
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == 127)
      return Status::Error(std::string(option) + " may not hold a backslash or control characters");
  return Status::Ok();
}

}  // namespace

Status CheckDicomOptions(const DicomOptions& options) {
  Status s = CheckText(options.accession, "--accession", 16);
  if (s.ok()) s = CheckText(options.institution, "--institution", 64);
  if (s.ok()) s = CheckText(options.studyDescription, "--study-description", 64);
  return s;
}

}  // namespace pelmora::exchange

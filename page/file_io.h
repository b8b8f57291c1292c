// Reading a report whole and writing an output file so that it appears
// complete or not at all.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "page/page_files.h"

namespace pelmora::page {

// Larger files are refused unread: a report is far smaller, and the
// renderer takes sizes below 4 GiB only.
constexpr uint64_t kMaxReportBytes = 64ull << 20;

// The system's text for an errno value (thread-safe).
std::string SystemReason(int error);

// Reads the whole file into bytes. Only a regular file is read: the file is
// opened without waiting (a FIFO or a device never blocks the caller) and
// what was opened is checked, not the name. Reasons: the system's text,
// "not a regular file" or "too large to be a report".
Status ReadReport(const std::string& path, std::vector<uint8_t>& bytes);
// The same, saying on failure whether the file was refused or could not be
// opened (kOpen) or failed while being read (kRead).
enum class ReadStep { kOpen, kRead };
Status ReadReport(const std::string& path, std::vector<uint8_t>& bytes, ReadStep& failedAt);

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// A file written under a temporary name beside its destination and renamed
// onto it by Commit; destroyed without Commit, the temporary file is removed.
// The temporary name is held in base/temporary_files.h, so a program that
// asks for it has the file removed when a signal ends it too.
// Only a regular file is ever replaced: an existing destination that is a
// folder, a device, a FIFO or a socket is refused. A symbolic link is
// followed, so its target is replaced and the link stays as it is.
class AtomicFile {
 public:
  // mode: the permission bits of a new file, before the umask.
  explicit AtomicFile(std::string destination, mode_t mode = 0666);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Status Open();
  ByteSink Sink();  // writes fully or fails, keeping errno for the reason
  // Why writing failed: the system's reason of a failed write, else fallback.
  std::string WriteFailure(const std::string& fallback) const;
  Status Commit();

 private:
  std::string destination_;  // as given
  std::string target_;       // the file replaced: destination_ with its links followed
  std::string temporary_;
  mode_t mode_;
  int fd_ = -1;
  int held_ = -1;  // slot of temporary_ in base/temporary_files.h
  int writeError_ = 0;
};

}  // namespace pelmora::page

// SPDX-License-Identifier: Apache-2.0
#include "tests/send/dcmtk_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "tests/send/orthanc_server.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

DcmtkServer::DcmtkServer(Kind kind, std::string folder) : kind_(kind), folder_(std::move(folder)) {
  fs::create_directories(folder_ + "/storage");
}

DcmtkServer::~DcmtkServer() { Stop(); }

bool DcmtkServer::Start(std::string& error) {
  if (pid_ > 0) return true;
  const std::string log = folder_ + "/server.log";
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    std::vector<std::string> argv;
    if (kind_ == Kind::kStoreScp) {
      // One process per association (several workers send at once); unique
      // file names, so that an object sent twice leaves two files.
      argv = {"/usr/bin/storescp", "-v", "--fork", "-aet", kAet, "+uf", "-od", folder_ + "/storage",
              std::to_string(port_)};
    } else {
      const std::string config = folder_ + "/dcmqrscp.cfg";
      std::ofstream(config) << "NetworkTCPPort  = " << port_ << "\n"
                            << "MaxPDUSize      = 16384\n"
                            << "MaxAssociations = 16\n\n"
                            << "HostTable BEGIN\nHostTable END\n\n"
                            << "VendorTable BEGIN\nVendorTable END\n\n"
                            << "AETable BEGIN\n"
                            << kAet << "  " << folder_ << "/storage  RW  (1000, 1024mb)  ANY\n"
                            << "AETable END\n";
      // Taking RLE Lossless as well: an archive of a clinic that keeps its images small.
      argv = {"/usr/bin/dcmqrscp", "-v", "+xr", "-c", config};
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);  // its own group: Stop reaches the children it forks
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    if (pid_ < 0) {
      error = "cannot start " + argv[0];
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ended = true;
        break;
      }
      if (PortAnswers(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      Stop();
      error = argv[0] + " did not answer within 30 s";
      break;
    }
    pid_ = -1;
    error = argv[0] + " ended before it answered on port " + std::to_string(port_);  // a port taken meanwhile
  }
  const std::string text = ReadText(log);
  error += "; its log ends: " + text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  return false;
}

void DcmtkServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);  // children still serving an association
  pid_ = -1;
}

size_t DcmtkServer::StoreRequests() const {
  const std::string text = ReadText(folder_ + "/server.log");
  const std::string mark = kind_ == Kind::kStoreScp ? "Received Store Request" : "Received Store SCP";
  size_t count = 0;
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += mark.size()) ++count;
  return count;
}

std::vector<std::string> DcmtkServer::Files() const {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder_ + "/storage"))
    if (e.is_regular_file() && e.path().filename() != "index.dat") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> DcmtkServer::HeldInstances() const {
  std::vector<std::string> uids;
  for (const std::string& file : Files()) {
    DcmFileFormat format;
    OFString uid;
    // The attributes before the pixel data are enough.
    if (format.loadFile(file.c_str(), EXS_Unknown, EGL_noChange, 4096).good() &&
        format.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid).good())
      uids.push_back(uid.c_str());
    else
      uids.push_back("unreadable " + file);
  }
  return uids;
}

}  // namespace pelmora::testing

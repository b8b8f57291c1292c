// SPDX-License-Identifier: Apache-2.0
#include "tests/send/dcmtk_server.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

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

bool DcmtkServer::Start(std::string& error) {
  if (server_.Running()) return true;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    ProgramOptions options;
    options.log = folder_ + "/server.log";
    options.truncateLog = true;
    options.ownGroup = true;  // Stop reaches the children it forks
    if (kind_ == Kind::kStoreScp) {
      // One process per association (several workers send at once); unique
      // file names, so that an object sent twice leaves two files.
      options.argv = {"/usr/bin/storescp", "-v", "--fork", "-aet", kAet, "+uf", "-od", folder_ + "/storage",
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
      options.argv = {"/usr/bin/dcmqrscp", "-v", "+xr", "-c", config};
    }
    if (!server_.Start(std::move(options), error)) return false;
    // It ends at once when the port was taken meanwhile: then another one.
    if (server_.WaitForPort(port_, std::chrono::seconds(30), error) != Program::Wait::kEnded) break;
  }
  return server_.Running();
}

void DcmtkServer::Stop() { server_.Stop(); }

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

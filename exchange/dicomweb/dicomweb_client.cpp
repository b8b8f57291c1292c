// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicomweb/dicomweb_client.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace pelmora::exchange {
namespace {

constexpr char kBoundary[] = "pelmora-stow-0f3a9c2e7b41d586";

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

// The first line of a file, trimmed.
Status FirstLine(const std::string& path, const char* what, std::string& line) {
  std::ifstream in(path);
  if (!in) return Status::Error(StatusKind::kIoError, "cannot read the " + std::string(what) + " file " + path + ": " +
                                                          std::strerror(errno));
  std::getline(in, line);
  line = Trim(line);
  if (line.empty()) return Status::Error(StatusKind::kInvalidData, "the " + std::string(what) + " file " + path + " is empty");
  return Status::Ok();
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

int Progress(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

bool HasScheme(const std::string& url, const char* scheme) { return url.rfind(scheme, 0) == 0; }

std::string WithoutSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// The first value of a DICOM JSON attribute ("0008,1155" as "00081155").
std::string FirstString(const QJsonObject& item, const char* tag) {
  const QJsonArray values = item.value(QLatin1String(tag)).toObject().value(QLatin1String("Value")).toArray();
  return values.isEmpty() ? std::string() : values.first().toString().toStdString();
}

int FirstInt(const QJsonObject& item, const char* tag) {
  const QJsonArray values = item.value(QLatin1String(tag)).toObject().value(QLatin1String("Value")).toArray();
  return values.isEmpty() ? -1 : values.first().toInt(-1);
}

}  // namespace

Status ReadDicomWebCredentials(const std::string& tokenFile, const std::string& basicFile,
                               DicomWebSettings& settings) {
  settings.bearerToken.clear();
  settings.basicCredentials.clear();
  if (!tokenFile.empty())
    if (Status s = FirstLine(tokenFile, "token", settings.bearerToken); !s.ok()) return s;
  if (!basicFile.empty())
    if (Status s = FirstLine(basicFile, "credentials", settings.basicCredentials); !s.ok()) return s;
  if (tokenFile.empty() && basicFile.empty()) {
    if (const char* token = std::getenv("PELMORA_STOW_TOKEN")) settings.bearerToken = Trim(token);
    if (const char* basic = std::getenv("PELMORA_STOW_BASIC")) settings.basicCredentials = Trim(basic);
  }
  if (!settings.bearerToken.empty() && !settings.basicCredentials.empty())
    return Status::Error(StatusKind::kInvalidData, "a bearer token and basic credentials were both given; use one");
  if (!settings.basicCredentials.empty() && settings.basicCredentials.find(':') == std::string::npos)
    return Status::Error(StatusKind::kInvalidData, "basic credentials must read user:password");
  return Status::Ok();
}

Status CheckDicomWebSettings(const DicomWebSettings& settings) {
  const bool https = HasScheme(settings.url, "https://");
  if (!https && !HasScheme(settings.url, "http://"))
    return Status::Error(StatusKind::kInvalidData, "--stow takes an http:// or https:// URL: " + settings.url);
  const std::string rest = settings.url.substr(https ? 8 : 7);
  if (rest.empty() || rest[0] == '/') return Status::Error(StatusKind::kInvalidData, "--stow URL has no host: " + settings.url);
  if (!https && (!settings.bearerToken.empty() || !settings.basicCredentials.empty()))
    return Status::Error(StatusKind::kRefused,
                         "credentials go only over https:// (plain HTTP would send them in the clear): " + settings.url);
  if (!https && !settings.caFile.empty())
    return Status::Error(StatusKind::kInvalidData, "--ca goes with an https:// URL: " + settings.url);
  return Status::Ok();
}

bool ParseStowAnswer(const std::string& json, StowAnswer& answer) {
  answer = {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  if (error.error != QJsonParseError::NoError) return false;
  QJsonObject top;
  if (doc.isObject()) top = doc.object();
  else if (doc.isArray() && doc.array().size() == 1 && doc.array().first().isObject()) top = doc.array().first().toObject();
  else return false;
  // Referenced SOP Sequence (0008,1199), Failed SOP Sequence (0008,1198).
  for (const QJsonValue& v : top.value(QLatin1String("00081199")).toObject().value(QLatin1String("Value")).toArray())
    answer.stored.insert(FirstString(v.toObject(), "00081155"));
  for (const QJsonValue& v : top.value(QLatin1String("00081198")).toObject().value(QLatin1String("Value")).toArray())
    answer.failed.emplace_back(FirstString(v.toObject(), "00081155"), FirstInt(v.toObject(), "00081197"));
  return true;
}

bool ParseQidoInstances(const std::string& json, std::set<std::string>& uids) {
  uids.clear();
  if (Trim(json).empty()) return true;  // 204 No Content: none
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return false;
  for (const QJsonValue& v : doc.array()) {
    const std::string uid = FirstString(v.toObject(), "00080018");
    if (!uid.empty()) uids.insert(uid);
  }
  return true;
}

Status HttpFailure(const std::string& url, long http, const std::string& body) {
  std::string text = "the archive at " + url + " answered HTTP " + std::to_string(http);
  std::string detail = Trim(body.substr(0, 200));
  for (char& c : detail)
    if (c == '\n' || c == '\r') c = ' ';
  if (!detail.empty() && detail[0] != '{' && detail[0] != '[' && detail[0] != '<') text += ": " + detail;
  if (http == 401 || http == 403)
    return Status::Error(StatusKind::kRefused, text + " (the credentials are missing or not accepted)");
  // Busy, throttled, a gateway or server failure: may pass.
  if (http == 408 || http == 429 || http >= 500) return Status::Error(StatusKind::kUnavailable, text);
  return Status::Error(StatusKind::kRefused, text);
}

DicomWebClient::DicomWebClient(DicomWebSettings settings) : settings_(std::move(settings)) {
  GlobalInit();
  settings_.url = WithoutSlash(settings_.url);
}

DicomWebClient::~DicomWebClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Status DicomWebClient::Request(const std::string& url, const std::string* body, const std::string& contentType,
                               Answer& answer) {
  if (cancelled_.load()) return Status::Error(StatusKind::kInterrupted, "interrupted");
  if (!curl_) curl_ = curl_easy_init();
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) return Status::Error(StatusKind::kUnavailable, "cannot set up an HTTP request");
  curl_easy_reset(curl);  // keeps the connection for the next request
  answer = {};
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: application/dicom+json");
  if (body) headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
  if (!settings_.bearerToken.empty())
    headers = curl_slist_append(headers, ("Authorization: Bearer " + settings_.bearerToken).c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings_.timeoutSeconds));
  // No answer byte for the timeout: given up (a slow but moving transfer goes on).
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(settings_.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled_);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
  if (!settings_.basicCredentials.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERPWD, settings_.basicCredentials.c_str());
  }
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  if (code == CURLE_ABORTED_BY_CALLBACK) return Status::Error(StatusKind::kInterrupted, "interrupted");
  if (code != CURLE_OK) {
    const std::string reason = "cannot reach the archive at " + settings_.url + ": " +
                               (error[0] ? std::string(error) : std::string(curl_easy_strerror(code)));
    // A certificate that is not trusted or not for this host fails the same way on every try.
    const bool tls = code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
                     code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CIPHER || code == CURLE_UNSUPPORTED_PROTOCOL ||
                     code == CURLE_URL_MALFORMAT;
    return Status::Error(tls ? StatusKind::kRefused : StatusKind::kUnavailable, reason);
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.http);
  return Status::Ok();
}

Status DicomWebClient::Store(const std::vector<Object>& objects, std::vector<Stored>& results) {
  results.clear();
  if (objects.empty()) return Status::Ok();
  std::string body;
  size_t total = 0;
  for (const Object& o : objects) total += o.file->size() + 128;
  body.reserve(total + 64);
  for (const Object& o : objects) {
    body += std::string("--") + kBoundary + "\r\nContent-Type: application/dicom\r\n\r\n";
    body.append(reinterpret_cast<const char*>(o.file->data()), o.file->size());
    body += "\r\n";
  }
  body += std::string("--") + kBoundary + "--\r\n";
  const std::string url = settings_.url + "/studies";
  Answer answer;
  const std::string type = std::string("multipart/related; type=\"application/dicom\"; boundary=") + kBoundary;
  if (Status s = Request(url, &body, type, answer); !s.ok()) return s;
  // 200: all stored; 202: some not, or with warnings; 409: none stored.
  if (answer.http != 200 && answer.http != 202 && answer.http != 409) return HttpFailure(url, answer.http, answer.body);
  StowAnswer parsed;
  const bool readable = ParseStowAnswer(answer.body, parsed);
  for (const Object& o : objects) {
    Stored r;
    const auto failed = std::find_if(parsed.failed.begin(), parsed.failed.end(),
                                     [&](const auto& f) { return f.first == o.sopInstanceUid; });
    if (failed != parsed.failed.end()) {
      r.code = failed->second;
      r.status = Status::Error(StatusKind::kRefused, "the archive refused it (STOW-RS failure reason " +
                                                         (r.code >= 0 ? std::to_string(r.code) : std::string("none")) + ")");
    } else if (answer.http == 409 || (readable && !parsed.stored.count(o.sopInstanceUid) && answer.http != 200)) {
      r.code = int(answer.http);
      r.status = Status::Error(StatusKind::kRefused, "the archive did not store it (HTTP " + std::to_string(answer.http) + ")");
    }
    results.push_back(std::move(r));
  }
  return Status::Ok();
}

Status DicomWebClient::FindInstances(const std::string& studyInstanceUid, std::set<std::string>& uids) {
  uids.clear();
  const std::string url = settings_.url + "/studies/" + studyInstanceUid + "/instances?includefield=00080018";
  Answer answer;
  if (Status s = Request(url, nullptr, "", answer); !s.ok()) return s;
  if (answer.http == 204 || answer.http == 404) return Status::Ok();  // no such study (yet)
  if (answer.http != 200) return HttpFailure(url, answer.http, answer.body);
  if (!ParseQidoInstances(answer.body, uids))
    return Status::Error(StatusKind::kRefused, "the archive at " + settings_.url + " answered a query with no DICOM JSON");
  return Status::Ok();
}

}  // namespace pelmora::exchange

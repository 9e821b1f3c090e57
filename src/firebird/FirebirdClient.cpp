/*
 * Loads the Firebird client library once per library name and turns the status objects filled by
 * its interface calls into exceptions. Of keeps each TFirebirdClient for the life of the process.
 * TFbStatus wraps one status object of that client. Its Check passes the wrapper to
 * TFirebirdClient::Check, which joins the texts with ErrorText, collects the codes with ErrorCodes
 * and raises EFirebirdError. A caller passes Ptr() to an interface call and then calls Check or
 * Failed, because the next call overwrites what the status holds.
 */
#include "firebird/FirebirdClient.h"

#include <firebird/Interface.h>

#include <QLibrary>
#include <QString>
#include <algorithm>
#include <map>
#include <mutex>

using namespace Firebird;

namespace {

using TGetMaster = IMaster* (*)();

// The arguments of a status vector that name errors.
std::vector<intptr_t> ErrorCodes(const intptr_t* v) {
  std::vector<intptr_t> codes;
  // Walks the vector as kind and argument pairs until isc_arg_end; a null vector gives no codes.
  // isc_arg_cstring carries a length and a pointer, so two slots are skipped for it; every other
  // kind carries one. Example: {isc_arg_gds, isc_lock_conflict, isc_arg_string, text, isc_arg_end}
  // gives [isc_lock_conflict].
  while (v && *v != isc_arg_end) {
    const intptr_t kind = *v++;
    if (kind == isc_arg_cstring) {
      v += 2;
      continue;
    }
    if (kind == isc_arg_gds) codes.push_back(*v);
    ++v;
  }
  return codes;
}

}  // namespace

EFirebirdError::EFirebirdError(const std::string& message, std::vector<intptr_t> codes)
    : EKrnError(message), codes_(std::move(codes)) {}

bool EFirebirdError::HasCode(intptr_t code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool EFirebirdError::IsLockConflict() const {
  return HasCode(isc_lock_conflict) || HasCode(isc_lock_timeout) || HasCode(isc_deadlock) ||
         HasCode(isc_update_conflict);
}

bool EFirebirdError::IsConnectionLost() const {
  for (intptr_t code : {isc_network_error, isc_net_read_err, isc_net_write_err,
                        isc_lost_db_connection, isc_att_shutdown, isc_shutdown})
    if (HasCode(code)) return true;
  return false;
}

TFirebirdClient::TFirebirdClient(IMaster* master)
    : master_(master), util_(master->getUtilInterface()) {}

TFirebirdClient& TFirebirdClient::Of(const std::string& library) {
  static std::mutex mutex;
  // Loaded once and never unloaded, not even at the exit: attachments of threads that are
  // given up may still use it.
  static auto& loaded = *new std::map<std::string, std::unique_ptr<TFirebirdClient>>();
  // The lock also covers the map's lookup and insertion, so two threads asking for the same
  // library load and register it only once.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(library);
  if (it != loaded.end()) return *it->second;
  QLibrary lib;
  if (library.empty())
    lib.setFileNameAndVersion(QStringLiteral("fbclient"), 2);
  else
    lib.setFileName(QString::fromStdString(library));
  // A library that fails to load is not cached, so the next call with the same name tries again.
  if (!lib.load()) RaiseError(lib.errorString().toStdString());
  auto get = reinterpret_cast<TGetMaster>(lib.resolve("fb_get_master_interface"));
  if (!get) RaiseError(library + ": not a Firebird 3 client library (no fb_get_master_interface)");
  std::unique_ptr<TFirebirdClient> client(new TFirebirdClient(get()));
  return *loaded.emplace(library, std::move(client)).first->second;
}

std::string TFirebirdClient::ErrorText(const IStatus* status) const {
  char buffer[2048] = {};
  // The zeroed buffer and the length one short of its size keep a terminating zero for the
  // string_view below, even when the text is cut off.
  util_->formatStatus(buffer, sizeof buffer - 1, const_cast<IStatus*>(status));
  // One line: the server's lines joined, without the dashes that continue them.
  std::string text;
  std::string_view rest(buffer);
  // Example: "lock conflict\n-concurrent transaction 12\n" becomes "lock conflict; concurrent
  // transaction 12".
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.front() == '-' || line.front() == ' ')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

void TFirebirdClient::Check(IStatus* status) const {
  if (!(status->getState() & IStatus::STATE_ERRORS)) return;
  std::string text = ErrorText(status);
  std::vector<intptr_t> codes = ErrorCodes(status->getErrors());
  // Text and codes are taken before init clears the errors; without the clear, the next call's
  // Check on the same status would raise this failure again.
  status->init();
  throw EFirebirdError(text, std::move(codes));
}

TFbStatus::TFbStatus(const TFirebirdClient& client)
    : client_(client),
      status_(client.Master()->getStatus()),
      wrapper_(std::make_unique<CheckStatusWrapper>(status_)) {}

TFbStatus::~TFbStatus() {
  // The wrapper refers to status_, so it goes before status_ is disposed.
  wrapper_.reset();
  status_->dispose();
}

void TFbStatus::Check() {
  client_.Check(wrapper_.get());
}

bool TFbStatus::Failed() {
  return wrapper_->getState() & IStatus::STATE_ERRORS;
}

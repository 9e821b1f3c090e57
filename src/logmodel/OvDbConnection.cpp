/*
 * Gives every database connection its shared behaviour. Opening runs the kind's version check, a
 * summary comes from the settings, and interfaces are found through QueryInterface. Operations a
 * kind must supply raise the abstract-call error here.
 */
#include "logmodel/OvDbConnection.h"

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"

TOvDbConnection::TOvDbConnection(TSettingsObjectDependencies* dependencies)
    : TObjectSettingsObject(dependencies) {
  // With null dependencies, Lang stays null and the next line raises SDependencyNotDefined for
  // "TKrnLangIntf".
  Lang = dependencies ? dependencies->FindAs<TKrnLangIntf>("TKrnLangIntf", true) : nullptr;
  if (!dependencies) RaiseError(Format(SDependencyNotDefined, {"TKrnLangIntf"}));
}

void TOvDbConnection::Activate(bool active) {
  SetActive(active);
  // Closing, or a connection with CheckVersionOnActivate off, skips the version check.
  if (!active || !CheckVersionOnActivate) return;
  try {
    std::string version;
    CheckDbVersion(version);
    DiagnosticLine("DbVersion: " + version, 1);
  } catch (...) {
    // Closes again before rethrowing, so a failed check never leaves the connection open.
    SetActive(false);
    throw;
  }
}

void TOvDbConnection::GetSummary(std::string& summary) {
  // Without settings, the summary is empty.
  summary = Settings() ? Settings()->GetSummary() : std::string();
}

bool TOvDbConnection::GetInterface(const TGUID& iid, void** intf) {
  return QueryInterface(iid, intf) == S_OK;
}

bool TOvDbConnection::IsConnected() {
  RaiseAbstractError();
}
void TOvDbConnection::SetActive(bool) {
  RaiseAbstractError();
}
void TOvDbConnection::CheckDbVersion(std::string&) {
  RaiseAbstractError();
}
std::unique_ptr<ILogFollower> TOvDbConnection::NewFollower(const TDbSelectFilters*) {
  // By default a kind cannot be followed; kinds that can override this.
  return nullptr;
}

bool TOvDbConnection::UsesPatientLink() {
  RaiseAbstractError();
}

/*
 * Builds the application and basic cores in order and installs them as the current ones; the
 * destructor removes them in reverse order.
 */
#include "analyser/setup/AnalyserHost.h"

#include "core/KrnLang.h"

TAnalyserHost::TAnalyserHost(const TRegisterKinds& registerKinds, TIntf<IApplicationLog> log) {
  TKrnLangImpl& lang = KrnLangManager();
  appCore_ = std::make_unique<TApplicationBaseCore>(&lang, false);
  if (log) appCore_->ApplicationLog = log;
  SetApplicationCore(appCore_.get());
  lang.AddResourceName("glob");
  lang.AddResourceName("remotexray");
  lang.SetActive(true);
  basicCore_ = std::make_unique<TOrvantaBasicCore>(&lang, TIntf<IInterface>());
  SetBasicCore(basicCore_.get());
  folder_ = registerKinds(basicCore_->Factories());
}

TAnalyserHost::~TAnalyserHost() {
  // Clears each global only while it still holds this host's core.
  if (BasicCore() == basicCore_.get()) SetBasicCore(nullptr);
  basicCore_.reset();
  if (ApplicationCore() == appCore_.get()) SetApplicationCore(nullptr);
  appCore_.reset();
}

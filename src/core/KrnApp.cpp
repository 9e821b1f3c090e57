/*
 * Routes reports to the place that can show them. A sink set for the calling thread comes first,
 * then the global core's application log, then the message dialog, which itself tries the sink,
 * then the installed hook, then standard error. ErrorReport and WarningReport use levels 3 and 2.
 * DiagnosticLine keeps the caller's level and is dropped when there is neither a sink nor a log.
 * Worker threads store TThreadReport values through their sink; Show later replays each one
 * through the same functions on the thread that reads it.
 */
#include "core/KrnApp.h"

#include <iostream>
#include <utility>

#include "core/KrnLangIntf.h"

namespace {

TApplicationBaseCore* gCore = nullptr;
TMessageDialogHook gDialogHook;
// Declared thread_local, so each thread has its own sink, empty by default.
thread_local TThreadReportSink tSink;

TThreadReport::TKind KindOf(TMsgDlgType kind) {
  return kind == TMsgDlgType::mtError ? TThreadReport::trError : TThreadReport::trWarning;
}

void Report(const std::string& text, int level, TMsgDlgType kind) {
  if (tSink)
    tSink({KindOf(kind), text, level});
  else if (gCore && gCore->ApplicationLog)
    gCore->ApplicationLog->AddLogEntry(text, 0, 1, level);
  else
    ShowMessageDialog(text, kind);
}

}  // namespace

void SetMessageDialogHook(TMessageDialogHook hook) {
  gDialogHook = std::move(hook);
}

void ShowMessageDialog(const std::string& text, TMsgDlgType kind, uint32_t buttons,
                       int helpContext) {
  if (tSink) {
    // Information and confirmation dialogs reach the sink as warnings with level 2.
    tSink({KindOf(kind), text, kind == TMsgDlgType::mtError ? 3 : 2});
    return;
  }
  if (gDialogHook) {
    gDialogHook(text, kind, buttons, helpContext);
    return;
  }
  const char* prefix = kind == TMsgDlgType::mtError     ? "error: "
                       : kind == TMsgDlgType::mtWarning ? "warning: "
                                                        : "";
  std::cerr << prefix << text << std::endl;
}

TApplicationBaseCore::TApplicationBaseCore(TKrnLangIntf* langManager, bool ownsLangManager)
    : LangManager(langManager), OwnsLangManager(ownsLangManager) {}

TApplicationBaseCore::~TApplicationBaseCore() {
  // The log reference is released before the language manager can be deleted.
  ApplicationLog = nullptr;
  if (OwnsLangManager) delete LangManager;
}

void TApplicationBaseCore::ShowError(const std::string& text) {
  if (ApplicationLog)
    ApplicationLog->AddLogEntry(text, 0, 1, 3);
  else
    ShowMessageDialog(text, TMsgDlgType::mtError);
}

void TApplicationBaseCore::ShowWarning(const std::string& text) {
  if (ApplicationLog)
    ApplicationLog->AddLogEntry(text, 0, 1, 2);
  else
    ShowMessageDialog(text, TMsgDlgType::mtWarning);
}

TApplicationBaseCore* ApplicationCore() {
  return gCore;
}
void SetApplicationCore(TApplicationBaseCore* core) {
  gCore = core;
}

void ErrorReport(const std::string& text) {
  Report(text, 3, TMsgDlgType::mtError);
}
void WarningReport(const std::string& text) {
  Report(text, 2, TMsgDlgType::mtWarning);
}

void DiagnosticLine(const std::string& text, int level) {
  if (tSink)
    tSink({TThreadReport::trDiagnostic, text, level});
  else if (gCore && gCore->ApplicationLog)
    gCore->ApplicationLog->AddLogEntry(text, 1, 1, level);
}

// Must run on a thread without a sink, or the report goes back into that thread's sink.
void TThreadReport::Show() const {
  switch (Kind) {
    case trError:
      ErrorReport(Text);
      break;
    case trWarning:
      WarningReport(Text);
      break;
    case trDiagnostic:
      DiagnosticLine(Text, Level);
      break;
  }
}

void SetThreadReportSink(TThreadReportSink sink) {
  tSink = std::move(sink);
}

bool ThreadHasNoScreen() {
  return static_cast<bool>(tSink);
}

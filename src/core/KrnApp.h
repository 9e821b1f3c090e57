#pragma once
// The application core: optional host services, the language manager, and the three report
// functions through which every failure, warning and diagnostic line is shown.

#include <cstdint>
#include <functional>
#include <string>

#include "core/KrnIntf.h"

class TKrnLangIntf;

class IApplicationLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{F018FE38-2A9D-47E9-8ED5-74877BAA77CF}");
  // kind 0: a message that would otherwise be a dialog, 1: a diagnostic line.
  // level: 3 error, 2 warning, else the caller's diagnostic level.
  virtual int32_t AddLogEntry(const std::string& text, int32_t kind, int32_t category,
                              int32_t level) = 0;
  virtual void Flush() = 0;
  virtual void Clear() = 0;
};

class IProgressIndicator : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{69947445-B173-4F64-A924-B6ECDAF1948C}");
  virtual void StartProgress(const std::string& caption, int32_t max) = 0;
  virtual void SetProgress(int32_t position) = 0;
  virtual void EndProgress() = 0;
};

class IDbQueryIndicator : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{95D6D638-3433-4139-A34B-3C9BC9A264EB}");
  virtual void QueryStarted() = 0;
  virtual void QueryEnded() = 0;
};

class IHintIndicator : public virtual IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{FB0C7B74-027C-4998-BEFC-92DC012CC68F}");
  virtual void ShowHint(const std::string& text) = 0;
  virtual void HideHint() = 0;
};

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgButton : uint32_t { mbOK = 1 };

// Replaceable modal message dialog: the window installs message boxes, the command line
// prints lines, tests capture. Without a hook, the text goes to standard error.
using TMessageDialogHook = std::function<void(const std::string& text, TMsgDlgType kind,
                                              uint32_t buttons, int helpContext)>;
void SetMessageDialogHook(TMessageDialogHook hook);
void ShowMessageDialog(const std::string& text, TMsgDlgType kind, uint32_t buttons = mbOK,
                       int helpContext = 0);

class TApplicationBaseCore {
 public:
  TApplicationBaseCore(TKrnLangIntf* langManager, bool ownsLangManager);
  virtual ~TApplicationBaseCore();
  TApplicationBaseCore(const TApplicationBaseCore&) = delete;
  TApplicationBaseCore& operator=(const TApplicationBaseCore&) = delete;

  virtual void ShowError(const std::string& text);
  virtual void ShowWarning(const std::string& text);

  TIntf<IHintIndicator> HintIndicator;
  TIntf<IApplicationLog> ApplicationLog;
  TIntf<IProgressIndicator> ProgressIndicator;
  TIntf<IDbQueryIndicator> DbQueryIndicator;
  TKrnLangIntf* LangManager;
  bool OwnsLangManager;
};

// The global application core; absent until the program (or a test) creates one.
TApplicationBaseCore* ApplicationCore();
void SetApplicationCore(TApplicationBaseCore* core);

void ErrorReport(const std::string& text);
void WarningReport(const std::string& text);
void DiagnosticLine(const std::string& text, int level);

// A report made on a thread without a screen (a database worker), kept until the thread that
// owns the screen shows it with Show.
struct TThreadReport {
  enum TKind { trError, trWarning, trDiagnostic } Kind;
  std::string Text;
  int Level = 0;
  void Show() const;
};
using TThreadReportSink = std::function<void(TThreadReport report)>;
// Sends the calling thread's reports and message dialogs to sink instead of the application's
// log or dialogs, and makes its busy cursors do nothing; an empty sink ends that. Only for
// threads of our own that run work for the user-interface thread.
void SetThreadReportSink(TThreadReportSink sink);
bool ThreadHasNoScreen();

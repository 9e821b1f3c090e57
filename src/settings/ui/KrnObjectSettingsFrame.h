#pragma once
// The widget base of every kind's editor frame: a plain widget that is also the settings side
// of a frame, so the factories can create it through its class reference and attach a record.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "settings/KrnObjectSettings.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class TSettingsTestWorker;

inline constexpr const char* STesting = "Testing...";

class TObjectSettingsFrame : public QWidget, public TObjectSettingsFrameBase {
  Q_OBJECT

 public:
  // owner is the parent widget (a QWidget*), or nullptr.
  explicit TObjectSettingsFrame(TFrameOwner owner);
  ~TObjectSettingsFrame() override;

  // A connection test of the entered settings is under way.
  bool Testing() const;
  // Gives up a running test at once: its result is dropped. The settings dialog calls it as it
  // closes.
  void AbandonTest();

  // The button of the connection test and the line beside it that says a test runs; made by
  // NewTestConnection, else null.
  QPushButton* TestConnectionBtn = nullptr;
  QLabel* TestStatusLabel = nullptr;

 protected:
  using TConnectionTest = std::function<std::string(TObjectSettingsObject&)>;

  // Makes TestConnectionBtn and TestStatusLabel, in a row for the frame's layout.
  QHBoxLayout* NewTestConnection();
  // A connection test of the entered settings on a thread of its own: the controls go into a
  // store of their own, from which the kind's factory makes a separate object (the
  // analyser's stays untouched); test opens it and returns the text of an information box,
  // or nothing to show. Any failure goes to an error box instead. Meanwhile the status line
  // says "Testing..." and the dialog stays usable; a second press gives the first test up.
  void TestEnteredSettings(const TConnectionTest& test);

 private:
  void ShowTestStatus(bool testing);

  std::unique_ptr<TSettingsTestWorker> testWorker_;
};

#pragma once
// The widget base of every kind's editor frame: a plain widget that is also the settings side
// of a frame, so the factories can create it through its class reference and attach a record.

#include <QWidget>

#include <functional>
#include <string>

#include "settings/KrnObjectSettings.h"

class TObjectSettingsFrame : public QWidget, public TObjectSettingsFrameBase {
  Q_OBJECT

 public:
  // owner is the parent widget (a QWidget*), or nullptr.
  explicit TObjectSettingsFrame(TFrameOwner owner);
  ~TObjectSettingsFrame() override;

 protected:
  // A connection test of the entered settings, under the busy cursor: the controls go into a
  // store of their own, from which the kind's factory makes a separate object (the
  // analyser's stays untouched); test opens it and returns the text of an information box,
  // or nothing to show. Any failure goes to an error box instead; the dialog stays open.
  void TestEnteredSettings(const std::function<std::string(TObjectSettingsObject&)>& test);
};

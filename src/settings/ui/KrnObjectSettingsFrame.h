#pragma once
// The widget base of every kind's editor frame: a plain widget that is also the settings side
// of a frame, so the factories can create it through its class reference and attach a record.

#include <QWidget>

#include "settings/KrnObjectSettings.h"

class TObjectSettingsFrame : public QWidget, public TObjectSettingsFrameBase {
  Q_OBJECT

 public:
  // owner is the parent widget (a QWidget*), or nullptr.
  explicit TObjectSettingsFrame(TFrameOwner owner);
  ~TObjectSettingsFrame() override;
};

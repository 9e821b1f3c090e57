#include "settings/ui/KrnObjectSettingsFrame.h"

TObjectSettingsFrame::TObjectSettingsFrame(TFrameOwner owner)
    : QWidget(static_cast<QWidget*>(owner)) {
  resize(320, 240);
}

TObjectSettingsFrame::~TObjectSettingsFrame() = default;

#include "settings/ui/KrnObjectSettingsFrame.h"

#include <exception>
#include <memory>

#include "core/KrnApp.h"
#include "core/KrnCursor.h"
#include "settings/KrnMemStorage.h"

TObjectSettingsFrame::TObjectSettingsFrame(TFrameOwner owner)
    : QWidget(static_cast<QWidget*>(owner)) {
  resize(320, 240);
}

TObjectSettingsFrame::~TObjectSettingsFrame() = default;

void TObjectSettingsFrame::TestEnteredSettings(
    const std::function<std::string(TObjectSettingsObject&)>& test) {
  TIntf<IInterface> busy = BusyCursor();
  try {
    TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
    SaveToStorage(*store);
    if (!Settings()) return;
    std::unique_ptr<TObjectSettingsObject> object =
        Settings()->Factory()->CreateObjectFromStorage(*store);
    const std::string text = object ? test(*object) : std::string();
    if (!text.empty()) ShowMessageDialog(text, TMsgDlgType::mtInformation);
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}

#pragma once
// The line above the list: Back, which returns to the list the last load replaced, and what
// the list shows ("History of patient 1:4541: 7 messages").

#include <QWidget>

#include <functional>
#include <string>

class QToolButton;
class TElidedLabel;

inline constexpr const char* SBackTip = "Back to the previous list (Alt+Left)";

class TListCaptionBar : public QWidget {
  Q_OBJECT

 public:
  explicit TListCaptionBar(QWidget* parent);

  // Alt+Left anywhere in window, and a click on Back.
  void BindShortcut(QWidget* window);
  // caption empty: nothing loaded.
  void Show(const std::string& caption, bool canGoBack);
  // While a command runs Back waits.
  void SetCommandsEnabled(bool on);

  std::function<void()> OnBack;
  QToolButton* BackBtn;
  TElidedLabel* CaptionLabel;

 private:
  void UpdateBack();

  bool canGoBack_ = false;
  bool commandsEnabled_ = true;
};

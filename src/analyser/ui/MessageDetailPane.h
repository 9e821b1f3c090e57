#pragma once
// The detail pane beside the message list: every field of the current message, long and
// multi-line texts (Parameters, Error) whole, selectable and copyable.

#include <QTextEdit>

class TDbLogMessage;

class TMessageDetailPane : public QTextEdit {
  Q_OBJECT

 public:
  explicit TMessageDetailPane(QWidget* parent = nullptr);

  // nullptr: no message is current.
  void ShowMessage(const TDbLogMessage* m, bool patientLinkMode);
};

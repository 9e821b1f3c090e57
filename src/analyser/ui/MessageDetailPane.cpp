#include "analyser/ui/MessageDetailPane.h"

#include "analyser/investigate/MessageDetails.h"

namespace {

// Escaped, with the line breaks of Windows (parameters are stored with CR LF) shown once.
QString Html(const std::string& s) {
  QString text = QString::fromStdString(s);
  text.replace("\r\n", "\n").replace('\r', '\n');
  return text.toHtmlEscaped();
}

}  // namespace

TMessageDetailPane::TMessageDetailPane(QWidget* parent) : QTextEdit(parent) {
  setObjectName("MessageDetailPane");
  setReadOnly(true);
  // Read-only still lets the user select with the mouse and the keyboard and copy.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setPlaceholderText("Select a message to see all of it here.");
  setToolTip({});
}

void TMessageDetailPane::ShowMessage(const TDbLogMessage* m, bool patientLinkMode) {
  if (!m) {
    clear();
    return;
  }
  QString html = "<table cellspacing='0' cellpadding='2'>";
  for (const TMessageDetail& d : MessageDetails(*m, patientLinkMode))
    html += "<tr><td valign='top'><b>" + Html(d.Caption) +
            "</b></td><td style='white-space: pre-wrap'>" + Html(d.Value) + "</td></tr>";
  html += "</table>";
  setHtml(html);
}

/*
 * A label that keeps its whole text apart from what it shows, and elides it again on every text
 * change and resize.
 */
#include "analyser/ui/ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString& text) {
  fullText_ = text;
  Elide();
}

QSize TElidedLabel::minimumSizeHint() const {
  // Shrinks to nothing: the text is cut instead.
  return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void TElidedLabel::Elide() {
  const int room = contentsRect().width() - 2 * margin() - indent();
  // A negative room, on a label narrower than its margins, is clamped to zero.
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(room, 0));
  setText(shown);
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

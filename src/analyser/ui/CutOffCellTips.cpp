#include "analyser/ui/CutOffCellTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

TCutOffCellTips::TCutOffCellTips(QAbstractItemView* view) : QObject(view), view_(view) {
  view->viewport()->installEventFilter(this);
}

namespace {

// Log texts may hold "<": they are shown as they are, never as markup; lines stay lines.
QString TipText(const QString& text) {
  return "<p style='white-space: pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

}  // namespace

bool TCutOffCellTips::CutOff(const QAbstractItemView* view, const QModelIndex& index) {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return false;
  if (text.contains('\n') || text.contains('\r')) return true;
  // The item delegate leaves a margin on either side of the text.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return view->fontMetrics().horizontalAdvance(text) + 2 * margin > view->visualRect(index).width();
}

bool TCutOffCellTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || watched != view_->viewport()) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = view_->indexAt(help->pos());
  if (index.isValid() && CutOff(view_, index))
    QToolTip::showText(help->globalPos(), TipText(index.data(Qt::DisplayRole).toString()),
                       view_->viewport(), view_->visualRect(index));
  else
    QToolTip::hideText();
  return true;
}

/*
 * Runs the search bar over the message list. Typing restarts a single-shot timer whose timeout
 * calls Find(true), which hands the edit's text to search_, searches the model's list, goes to the
 * first hit and updates the hit count. Enter, Shift+Enter and the arrow buttons step to the next
 * or previous hit through FindNext and FindPrevious. The model paints hits by calling
 * CellHighlighted, which this bar points at Highlighted. When the model resets, the hits are found
 * again without moving the current row.
 */
#include "analyser/ui/LogSearchBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "analyser/ui/LogMessagesView.h"

namespace {

// Typing waits this long before a search of a long list starts.
constexpr int kSearchDelayMs = 250;

// The parent owns the button, so it is deleted together with the bar.
QToolButton* NewToolButton(const char* name, const QString& text, const QString& tip,
                           QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  return b;
}

// A hit's background: the list's own moved halfway to amber, readable in light and dark themes.
QColor HitTint(const QPalette& p) {
  // Each channel is the integer mean of base and amber; a white base (255, 255, 255) gives (255,
  // 222, 127).
  const QColor base = p.color(QPalette::Base), amber(255, 190, 0);
  auto mix = [](int a, int b) { return (a + b) / 2; };
  return QColor(mix(base.red(), amber.red()), mix(base.green(), amber.green()),
                mix(base.blue(), amber.blue()));
}

}  // namespace

// The bar starts hidden, and Highlighted answers false while it is hidden, so no cell is painted
// as a hit before Open.
TLogSearchBar::TLogSearchBar(TLogMessagesTreeview* view, QWidget* parent)
    : QWidget(parent), view_(view), model_(view->Model()) {
  setObjectName("LogSearchBar");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  SearchLabel = new QLabel("Find:", this);
  SearchLabel->setObjectName("SearchLabel");
  SearchEdit = new QLineEdit(this);
  SearchEdit->setObjectName("SearchEdit");
  SearchEdit->setPlaceholderText("text in any shown cell");
  SearchEdit->setClearButtonEnabled(true);
  SearchLabel->setBuddy(SearchEdit);
  PreviousBtn = NewToolButton("SearchPreviousBtn", QString::fromUtf8("\u25B2"),
                              "Previous hit (Shift+Enter)", this);
  NextBtn = NewToolButton("SearchNextBtn", QString::fromUtf8("\u25BC"), "Next hit (Enter)", this);
  HitsLabel = new QLabel(this);
  HitsLabel->setObjectName("SearchHitsLabel");
  CloseBtn = NewToolButton("SearchCloseBtn", QString::fromUtf8("\u00D7"), "Close (Escape)", this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(SearchLabel);
  layout->addWidget(SearchEdit, 1);
  layout->addWidget(PreviousBtn);
  layout->addWidget(NextBtn);
  layout->addWidget(HitsLabel, 1);
  layout->addWidget(CloseBtn);

  // Every textChanged restarts the timer, so a burst of keystrokes causes one search, 250 ms after
  // the last key.
  delay_.setSingleShot(true);
  delay_.setInterval(kSearchDelayMs);
  connect(&delay_, &QTimer::timeout, this, [this] { Find(true); });
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] { delay_.start(); });
  connect(PreviousBtn, &QToolButton::clicked, this, &TLogSearchBar::FindPrevious);
  connect(NextBtn, &QToolButton::clicked, this, &TLogSearchBar::FindNext);
  connect(CloseBtn, &QToolButton::clicked, this, &TLogSearchBar::Close);
  // The filter lets eventFilter take Enter and Escape before the edit handles them.
  SearchEdit->installEventFilter(this);

  TLogMessagesModel* model = view->Model();
  // The tint is taken once from the view's palette as it is when the bar is built.
  model->SetHitTint(HitTint(view->palette()));
  model->CellHighlighted = [this](int row, int column) { return Highlighted(row, column); };
  // Sorting and filtering rebuild the rows: the hits are found again, the current row stays.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    // A hidden bar skips the search; Open searches again when it is shown.
    if (isVisible()) Find(false);
  });
  hide();
}

TLogSearchBar::~TLogSearchBar() {
  // model_ is a QPointer, so it is null if the model was destroyed first. Clearing the hook stops
  // the model from calling into a destroyed bar.
  if (model_) model_->CellHighlighted = nullptr;
}

bool TLogSearchBar::Highlighted(int row, int column) const {
  // While the bar is hidden, the hits kept in search_ are not painted.
  return isVisible() && search_.CellHit(view_->Model()->List(), row, column);
}

void TLogSearchBar::Open() {
  show();
  SearchEdit->setFocus(Qt::ShortcutFocusReason);
  SearchEdit->selectAll();
  // The list is searched again only if the text differs from the last one searched or that search
  // found nothing. Otherwise the old hits and the current row stay as they are.
  if (search_.Text() != SearchEdit->text().toStdString() || search_.Hits().empty()) Find(false);
  view_->viewport()->update();
}

void TLogSearchBar::Close() {
  // Stops a pending search, so none runs after the bar is hidden.
  delay_.stop();
  hide();
  view_->setFocus(Qt::OtherFocusReason);
  // Repaints so the highlights go away, since Highlighted now answers false.
  view_->viewport()->update();
}

int TLogSearchBar::CurrentRow() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TLogSearchBar::Find(bool jump) {
  // This search covers any text the timer was waiting on.
  delay_.stop();
  search_.SetText(SearchEdit->text().toStdString());
  search_.Find(view_->Model()->List());
  // A new text shows its first hit from where the user is, the current row included.
  if (jump) GoTo(search_.Next(CurrentRow() - 1));
  ShowCount();
  view_->viewport()->update();
}

bool TLogSearchBar::FindPending() {
  // A pending search runs here and jumps to the first hit, and the caller then does not step.
  // Enter pressed right after typing therefore lands on the first hit, not the second.
  if (!delay_.isActive() && search_.Text() == SearchEdit->text().toStdString()) return false;
  Find(true);
  return true;
}

void TLogSearchBar::FindNext() {
  if (FindPending()) return;
  GoTo(search_.Next(CurrentRow()));
  ShowCount();
}

void TLogSearchBar::FindPrevious() {
  if (FindPending()) return;
  GoTo(search_.Previous(CurrentRow()));
  ShowCount();
}

void TLogSearchBar::GoTo(int row) {
  // A negative row means there is no hit to go to, so the selection and the scroll position stay
  // as they are.
  if (row < 0) return;
  const QModelIndex index = view_->Model()->index(row, 0);
  // The whole row becomes the only selection and the current index.
  view_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TLogSearchBar::ShowCount() {
  const int count = search_.HitCount();
  // When HitNumber gives a positive number for the current row, the label reads, for example, "3
  // of 120"; otherwise it reads "120 hits".
  const int number = search_.HitNumber(CurrentRow());
  if (search_.Text().empty())
    HitsLabel->clear();
  else if (count == 0)
    HitsLabel->setText("No hits");
  else if (number > 0)
    HitsLabel->setText(QString("%1 of %2").arg(number).arg(count));
  else
    HitsLabel->setText(QString("%1 hits").arg(count));
}

bool TLogSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != SearchEdit) return false;
  const auto type = event->type();
  // ShortcutOverride arrives before KeyPress. Accepting it keeps a window shortcut from taking the
  // key, so the KeyPress then reaches this filter.
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (key->key() != Qt::Key_Escape && !enter) return false;
  // Escape here closes the bar instead of cancelling a load.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (key->key() == Qt::Key_Escape)
    Close();
  else if (key->modifiers() & Qt::ShiftModifier)
    FindPrevious();
  else
    FindNext();
  // The key is consumed, so the edit does not handle it as well.
  return true;
}

#include "analyser/ui/LogMessagesView.h"

#include <QColor>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPalette>

#include "analyser/ui/PaletteTints.h"

namespace {

// More selected rows than this are not followed across a rebuild, only the current one.
constexpr qsizetype kMaxRememberedRows = 10000;
// How far the sort column's background moves from the list's towards its text: on white
// with black text, RGB 247, 247, 247.
constexpr double kSortTintShare = 8.0 / 255.0;
// How far a failed result's row moves from the list's background towards red.
constexpr double kFailedTintShare = 0.25;

}  // namespace

// ---------------------------------------------------------------- TLogMessagesModel

TLogMessagesModel::TLogMessagesModel(TLogMessageList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  list_.SetObserver(this);
}

TLogMessagesModel::~TLogMessagesModel() {
  list_.SetObserver(nullptr);
}

int TLogMessagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.RowCount();
}

int TLogMessagesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.ColumnCount();
}

QVariant TLogMessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= list_.RowCount() || index.column() >= list_.ColumnCount())
    return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(list_.CellText(index.row(), index.column()));
    case Qt::BackgroundRole:
      if (CellHighlighted && CellHighlighted(index.row(), index.column())) return hitTint_;
      if (list_.Row(index.row())->LogResult == TDbLogMessage::lrFalse && failedTint_.isValid())
        return failedTint_;
      if (list_.SortColumnTinted(index.column()) && sortTint_.isValid()) return sortTint_;
      return {};
    default:
      return {};
  }
}

QVariant TLogMessagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= list_.ColumnCount())
    return {};
  return QString::fromStdString(list_.ColumnCaption(section));
}

void TLogMessagesModel::RowsReset() {
  beginResetModel();
  endResetModel();
}

void TLogMessagesModel::ColumnsReset() {
  beginResetModel();
  endResetModel();
  if (OnColumnsReset) OnColumnsReset();
}

void TLogMessagesModel::SortChanged() {
  // New order of the rows and a new tinted column: everything on screen changes.
  beginResetModel();
  endResetModel();
  if (OnSortChanged) OnSortChanged();
}

// ---------------------------------------------------------------- TLogMessagesHeader

namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return TMouseButton::mbLeft;
    case Qt::RightButton:
      return TMouseButton::mbRight;
    default:
      return TMouseButton::mbMiddle;
  }
}

}  // namespace

TLogMessagesHeader::TLogMessagesHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setSectionResizeMode(QHeaderView::Interactive);
  setHighlightSections(false);
  setSortIndicatorShown(true);
  setSortIndicator(-1, Qt::AscendingOrder);
  // The last visible column takes the width that is left.
  setStretchLastSection(true);
  // Left clicks come through sectionClicked, which leaves out drags and resizes.
  connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
    if (pressedButton_ == Qt::LeftButton) emit HeaderClicked(section, TMouseButton::mbLeft);
  });
}

void TLogMessagesHeader::mousePressEvent(QMouseEvent* event) {
  pressedButton_ = event->button();
  pressedSection_ = logicalIndexAt(event->position().toPoint());
  QHeaderView::mousePressEvent(event);
}

void TLogMessagesHeader::mouseReleaseEvent(QMouseEvent* event) {
  QHeaderView::mouseReleaseEvent(event);
  // Other buttons go to the list too, which ignores them.
  if (event->button() != Qt::LeftButton && event->button() == pressedButton_) {
    int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && section == pressedSection_)
      emit HeaderClicked(section, ButtonOf(event->button()));
  }
  pressedSection_ = -1;
  pressedButton_ = Qt::NoButton;
}

// ---------------------------------------------------------------- TLogMessagesTreeview

TLogMessagesTreeview::TLogMessagesTreeview(TLogMessageList& list, QWidget* parent)
    : QTableView(parent),
      model_(new TLogMessagesModel(list, this)),
      header_(new TLogMessagesHeader(this)) {
  setObjectName("LogMessagesTreeview");
  setHorizontalHeader(header_);
  setModel(model_);
  // Sorting is the list's; the view's own would also hide the arrows, so they are switched
  // on again.
  setSortingEnabled(false);
  header_->setSortIndicatorShown(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the next control instead of the next cell.
  setTabKeyNavigation(false);
  setShowGrid(false);
  setWordWrap(false);
  setAlternatingRowColors(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Uniform rows: a million of them cost nothing to lay out.
  QHeaderView* rows = verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);
  rows->setMinimumSectionSize(1);
  rows->hide();
  ShowPaletteTints();

  model_->OnColumnsReset = [this] { ColumnsReset(); };
  model_->OnSortChanged = [this] { ShowSortIndicator(); };
  connect(header_, &TLogMessagesHeader::HeaderClicked, this, &TLogMessagesTreeview::HeaderClick);
  connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    // The stretched last column's width follows the window, not the user.
    if (!settingColumns_ && logical < model_->List().ColumnCount() &&
        logical != header_->logicalIndex(header_->count() - 1))
      model_->List().SetColumnWidth(logical, size);
  });
  connect(header_, &QHeaderView::sectionMoved, this, [this] {
    if (!settingColumns_) ColumnMoved();
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TLogMessagesTreeview::RememberSelection);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TLogMessagesTreeview::RememberSelection);
  connect(model_, &QAbstractItemModel::modelReset, this, &TLogMessagesTreeview::RestoreSelection);
  ColumnsReset();
}

TLogMessagesTreeview::~TLogMessagesTreeview() {
  model_->OnColumnsReset = nullptr;
  model_->OnSortChanged = nullptr;
}

QColor TLogMessagesTreeview::SortTintOf(const QPalette& palette) {
  return MixColors(palette.color(QPalette::Base), palette.color(QPalette::Text), kSortTintShare);
}

QColor TLogMessagesTreeview::FailedTintOf(const QPalette& palette) {
  return MistakeTintOf(palette, kFailedTintShare);
}

void TLogMessagesTreeview::ShowPaletteTints() {
  model_->SetSortTint(SortTintOf(palette()));
  model_->SetFailedTint(FailedTintOf(palette()));
}

void TLogMessagesTreeview::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    ShowPaletteTints();
    viewport()->update();
  }
}

TDbLogMessage* TLogMessagesTreeview::CurrentMessage() const {
  const QModelIndex current = currentIndex();
  const TLogMessageList& list = model_->List();
  return current.isValid() && current.row() < list.RowCount() ? list.Row(current.row()) : nullptr;
}

void TLogMessagesTreeview::ColumnsReset() {
  TLogMessageList& list = model_->List();
  settingColumns_ = true;
  // The rebuilt columns stand in the list's order, with the list's widths.
  const std::vector<int>& order = list.ColumnOrder();
  for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
    const int from = header_->visualIndex(order[static_cast<size_t>(visual)]);
    if (from != visual && from >= 0) header_->moveSection(from, visual);
  }
  for (int i = 0; i < list.ColumnCount(); ++i) header_->resizeSection(i, list.ColumnWidth(i));
  settingColumns_ = false;
  ShowSortIndicator();
}

void TLogMessagesTreeview::ColumnMoved() {
  std::vector<int> order;
  for (int visual = 0; visual < header_->count(); ++visual)
    order.push_back(header_->logicalIndex(visual));
  model_->List().SetColumnOrder(std::move(order));
}

void TLogMessagesTreeview::ShowSortIndicator() {
  const TLogMessageList& list = model_->List();
  if (list.SortColumn() == TLogMessageList::NoColumn) {
    header_->setSortIndicator(-1, Qt::AscendingOrder);
    return;
  }
  header_->setSortIndicator(list.SortColumn(), list.SortDirection() == TSortDirection::sdAscending
                                                   ? Qt::AscendingOrder
                                                   : Qt::DescendingOrder);
}

void TLogMessagesTreeview::HeaderClick(int logicalIndex, TMouseButton button) {
  model_->List().HeaderClick(logicalIndex, button);
  // The header turns its own arrow on a click; the list's state is what counts.
  ShowSortIndicator();
}

void TLogMessagesTreeview::RememberSelection() {
  if (restoring_) return;
  const TLogMessageList& list = model_->List();
  selected_.clear();
  current_ = CurrentMessage();
  const QItemSelection selection = selectionModel()->selection();
  qsizetype rows = 0;
  for (const QItemSelectionRange& r : selection) rows += r.height();
  if (rows > kMaxRememberedRows) return;
  for (const QItemSelectionRange& r : selection)
    for (int row = r.top(); row <= r.bottom() && row < list.RowCount(); ++row)
      selected_.insert(list.Row(row));
}

void TLogMessagesTreeview::RestoreSelection() {
  const TLogMessageList& list = model_->List();
  // No rows: the messages may be gone (a new load frees them), and with them the selection.
  if (list.RowCount() == 0) {
    selected_.clear();
    current_ = nullptr;
    return;
  }
  if ((!current_ && selected_.empty()) || model_->columnCount() == 0) return;
  restoring_ = true;
  QItemSelection selection;
  int currentRow = -1;
  const int lastColumn = model_->columnCount() - 1;
  for (int row = 0; row < list.RowCount(); ++row) {
    const TDbLogMessage* m = list.Row(row);
    if (m == current_) currentRow = row;
    if (selected_.count(m) == 0) continue;
    // Neighbouring rows join the range before them.
    if (!selection.isEmpty() && selection.last().bottom() == row - 1) {
      const QItemSelectionRange last = selection.takeLast();
      selection.append(QItemSelectionRange(last.topLeft(), model_->index(row, lastColumn)));
    } else {
      selection.append(QItemSelectionRange(model_->index(row, 0), model_->index(row, lastColumn)));
    }
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (currentRow >= 0) {
    const QModelIndex current = model_->index(currentRow, 0);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    scrollTo(current, QAbstractItemView::PositionAtCenter);
  }
  restoring_ = false;
}

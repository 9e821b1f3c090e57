#include "analyser/ui/LogMessagesView.h"

#include <QColor>
#include <QMouseEvent>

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
      if (list_.SortColumnTinted(index.column()))
        return QColor(kSortColumnTint.R, kSortColumnTint.G, kSortColumnTint.B);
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
  setStretchLastSection(false);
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

  model_->OnColumnsReset = [this] { ColumnsReset(); };
  model_->OnSortChanged = [this] { ShowSortIndicator(); };
  connect(header_, &TLogMessagesHeader::HeaderClicked, this, &TLogMessagesTreeview::HeaderClick);
  connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (!settingWidths_ && logical < model_->List().ColumnCount())
      model_->List().SetColumnWidth(logical, size);
  });
  ColumnsReset();
}

TLogMessagesTreeview::~TLogMessagesTreeview() {
  model_->OnColumnsReset = nullptr;
  model_->OnSortChanged = nullptr;
}

void TLogMessagesTreeview::ColumnsReset() {
  TLogMessageList& list = model_->List();
  settingWidths_ = true;
  // The rebuilt columns stand in the order they were added, with the list's widths.
  for (int i = 0; i < list.ColumnCount(); ++i) {
    int visual = header_->visualIndex(i);
    if (visual != i && visual >= 0) header_->moveSection(visual, i);
    header_->resizeSection(i, list.ColumnWidth(i));
  }
  settingWidths_ = false;
  ShowSortIndicator();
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

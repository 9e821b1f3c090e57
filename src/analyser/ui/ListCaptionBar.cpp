/*
 * Builds the bar above the message list: a Back tool button and a bold caption label that elides
 * long text. Back is enabled only while the shown list can go back and commands are allowed. Show
 * and SetCommandsEnabled each record one of those two flags and recompute the button through
 * UpdateBack. A click on Back and the Alt+Left shortcut both end in OnBack, when one is set.
 */
#include "analyser/ui/ListCaptionBar.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include "analyser/ui/ElidedLabel.h"

TListCaptionBar::TListCaptionBar(QWidget* parent) : QWidget(parent) {
  setObjectName("ListCaptionBar");
  BackBtn = new QToolButton(this);
  BackBtn->setObjectName("BackBtn");
  BackBtn->setText("Back");
  BackBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  BackBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  BackBtn->setAutoRaise(true);
  BackBtn->setToolTip(SBackTip);
  CaptionLabel = new TElidedLabel(this);
  CaptionLabel->setObjectName("ListCaptionLabel");
  QFont bold = CaptionLabel->font();
  bold.setBold(true);
  CaptionLabel->setFont(bold);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(BackBtn);
  layout->addWidget(CaptionLabel, 1);
  connect(BackBtn, &QToolButton::clicked, this, [this] {
    if (OnBack) OnBack();
  });
  // Starts disabled, because canGoBack_ is false until a Show says otherwise.
  UpdateBack();
}

void TListCaptionBar::BindShortcut(QWidget* window) {
  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), window);
  // A window shortcut fires wherever the focus is inside window, not only when this bar has it.
  back->setContext(Qt::WindowShortcut);
  connect(back, &QShortcut::activated, this, [this] {
    // The shortcut does not go through the button, so it checks the button's enabled state itself.
    // Without this check, Alt+Left would go back while a command runs or when there is nothing to
    // go back to.
    if (BackBtn->isEnabled() && OnBack) OnBack();
  });
}

void TListCaptionBar::Show(const std::string& caption, bool canGoBack) {
  CaptionLabel->SetFullText(QString::fromStdString(caption));
  canGoBack_ = canGoBack;
  UpdateBack();
}

void TListCaptionBar::SetCommandsEnabled(bool on) {
  commandsEnabled_ = on;
  UpdateBack();
}

void TListCaptionBar::UpdateBack() {
  BackBtn->setEnabled(canGoBack_ && commandsEnabled_);
}

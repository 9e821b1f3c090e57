/*
 * Builds the settings frame of a log-folder connection and moves its two values between the
 * controls and the attached TOvLogFilesConnectionSettings. SettingsToControls fills the folder
 * edit and the auto-rescan box, and ControlsToSettings writes them back. The browse button opens a
 * folder dialog whose choice replaces the edit's text.
 */
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <filesystem>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnLang.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "settings/ui/KrnShellDialogs.h"

namespace {
constexpr int kLogFilesFolderText = 1879;  // "Log folder"
}

TLogFilesConnectionCfgFrame::TLogFilesConnectionCfgFrame(TFrameOwner owner)
    : TObjectSettingsFrame(owner) {
  setObjectName("LogFilesConnectionCfgFrame");

  LogsFolderLabel = new QLabel("?Logs folder:", this);
  LogsFolderLabel->setObjectName("LogsFolderLabel");
  LogsFolderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  LogsFolderEdit = new QLineEdit("C:\\OrvantaDB\\Logs", this);
  LogsFolderEdit->setObjectName("LogsFolderEdit");
  // Wide enough for about 24 characters of the current font.
  LogsFolderEdit->setMinimumWidth(LogsFolderEdit->fontMetrics().horizontalAdvance('M') * 24);
  LogsFolderLabel->setBuddy(LogsFolderEdit);

  SelectDbPathBtn = new QToolButton(this);
  SelectDbPathBtn->setObjectName("SelectDbPathBtn");
  SelectDbPathBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SelectDbPathBtn->setAutoRaise(true);
  connect(SelectDbPathBtn, &QToolButton::clicked, this,
          &TLogFilesConnectionCfgFrame::SelectDbPathBtnClick);

  AutoRescanFilesCk = new QCheckBox("Auto rescan files", this);
  AutoRescanFilesCk->setObjectName("AutoRescanFilesCk");

  // Row 0 holds the label, the edit and the browse button; row 1 holds the check box under the
  // edit. Column 1 takes the spare width and the empty row 2 the spare height, so both rows stay
  // at the top.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(LogsFolderLabel, 0, 0);
  grid->addWidget(LogsFolderEdit, 0, 1);
  grid->addWidget(SelectDbPathBtn, 0, 2);
  grid->addWidget(AutoRescanFilesCk, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);

  // Replaces the label's initial text with the one looked up by its text number.
  LogsFolderLabel->setText(QString::fromStdString(GetLabelText(kLogFilesFolderText)));
}

TOvLogFilesConnectionSettings& TLogFilesConnectionCfgFrame::LogFilesSettings() const {
  // Both copy methods go through here, so a frame without settings raises instead of dereferencing
  // null.
  if (!Settings()) RaiseError(Format(SNoSettingsAttached, {"TLogFilesConnectionCfgFrame"}));
  return *CheckedCast<TOvLogFilesConnectionSettings>(Settings());
}

void TLogFilesConnectionCfgFrame::SettingsToControls() {
  const TOvLogFilesConnectionSettings& s = LogFilesSettings();
  LogsFolderEdit->setText(QString::fromStdString(s.LogFilesRoot));
  AutoRescanFilesCk->setChecked(s.AutoRescanFiles);
}

void TLogFilesConnectionCfgFrame::ControlsToSettings() {
  TOvLogFilesConnectionSettings& s = LogFilesSettings();
  s.LogFilesRoot = LogsFolderEdit->text().toStdString();
  s.AutoRescanFiles = AutoRescanFilesCk->isChecked();
}

void TLogFilesConnectionCfgFrame::SelectDbPathBtnClick() {
  const std::string current = LogsFolderEdit->text().toStdString();
  std::error_code ec;
  // The error_code form does not throw; text that is not an existing folder starts the dialog
  // without a folder.
  const std::string start = std::filesystem::is_directory(current, ec) ? current : std::string();
  std::string folder;
  // On a false result the edit keeps its text.
  if (SelectFolder(this, "Select logs directory", start, {true, true}, folder))
    LogsFolderEdit->setText(QString::fromStdString(folder));
}

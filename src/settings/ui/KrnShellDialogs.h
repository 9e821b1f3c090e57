#pragma once
// The desktop's folder-browse and file-open dialogs and its file browser behind a small
// replaceable interface: Qt's dialogs by default, a test's own answers when it installs a host.

#include <string>

class QWidget;

struct TSelectFolderOptions {
  bool NewFolderButton = true;
  bool EditBox = true;
};

class IShellHost {
 public:
  virtual ~IShellHost() = default;
  // The chosen folder in folder; false when the user cancels. start is "" for none.
  virtual bool SelectFolder(QWidget* parent, const std::string& caption, const std::string& start,
                            const TSelectFolderOptions& options, std::string& folder) = 0;
  // The chosen file in fileName, which holds the start on entry; false when the user cancels.
  // filter is in Qt's form: "Firebird databases (*.fdb)".
  virtual bool OpenFile(QWidget* parent, const std::string& caption, const std::string& filter,
                        std::string& fileName) = 0;
  // The file to write in fileName, which holds the proposed name on entry; false when the user
  // cancels. An existing file is only chosen after the user agreed to replace it.
  virtual bool SaveFile(QWidget* parent, const std::string& caption, const std::string& filter,
                        std::string& fileName) = 0;
  // Shows a folder in the desktop's file browser; false when there is none to show it.
  virtual bool OpenFolder(const std::string& folder) = 0;
};

// Installs the host; nullptr returns to Qt's dialogs.
void SetShellHost(IShellHost* host);
IShellHost& ShellHost();

bool SelectFolder(QWidget* parent, const std::string& caption, const std::string& start,
                  const TSelectFolderOptions& options, std::string& folder);
bool OpenFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                    std::string& fileName);
bool SaveFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                    std::string& fileName);
bool OpenFolderInFileBrowser(const std::string& folder);

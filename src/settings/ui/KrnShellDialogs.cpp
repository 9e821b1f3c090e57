/*
 * Sends the free folder, file and file-browser functions through one replaceable host pointer. The
 * pointer starts at a host built on Qt's dialogs and desktop services. SetShellHost swaps it, and
 * nullptr puts the Qt host back, so the wrappers never meet a null host. The Qt host maps each
 * request onto QFileDialog's static helpers or QDesktopServices, and treats an empty path from a
 * dialog as a cancel.
 */
#include "settings/ui/KrnShellDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

// A dialog's answer: false for none (the user cancelled).
bool Chosen(const QString& chosen, std::string& answer) {
  // On cancel, answer is left as it was, so for OpenFile and SaveFile it still holds the start
  // name that was passed in.
  if (chosen.isEmpty()) return false;
  answer = chosen.toStdString();
  return true;
}

class TQtShellHost : public IShellHost {
 public:
  bool SelectFolder(QWidget* parent, const std::string& caption, const std::string& start,
                    const TSelectFolderOptions& options, std::string& folder) override {
    // Qt's own dialog always has a path edit and a new-folder button; the native one of the
    // desktop is taken when it has one, with the read-only option standing for "no new folder".
    QFileDialog::Options flags = QFileDialog::ShowDirsOnly;
    // ShowDirsOnly is always set; ReadOnly is added only when the caller asks for no new-folder
    // button.
    if (!options.NewFolderButton) flags |= QFileDialog::ReadOnly;
    QString chosen = QFileDialog::getExistingDirectory(parent, QString::fromStdString(caption),
                                                       QString::fromStdString(start), flags);
    return Chosen(chosen, folder);
  }
  bool OpenFile(QWidget* parent, const std::string& caption, const std::string& filter,
                std::string& fileName) override {
    // fileName is read as the dialog's start path and written back only when the user picks a
    // file.
    return Chosen(QFileDialog::getOpenFileName(parent, QString::fromStdString(caption),
                                               QString::fromStdString(fileName),
                                               QString::fromStdString(filter)),
                  fileName);
  }
  bool SaveFile(QWidget* parent, const std::string& caption, const std::string& filter,
                std::string& fileName) override {
    return Chosen(QFileDialog::getSaveFileName(parent, QString::fromStdString(caption),
                                               QString::fromStdString(fileName),
                                               QString::fromStdString(filter)),
                  fileName);
  }
  bool OpenFolder(const std::string& folder) override {
    // The local path is turned into a file URL, and the desktop's handler for folders opens it;
    // the result is openUrl's own.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
  }
};

TQtShellHost gQtHost;
// Pointing at the Qt host from the start lets the wrappers work without any set-up call.
IShellHost* gHost = &gQtHost;

}  // namespace

void SetShellHost(IShellHost* host) {
  // A test can install its own host and pass nullptr afterwards to return to the Qt dialogs.
  gHost = host ? host : &gQtHost;
}
IShellHost& ShellHost() {
  return *gHost;
}

bool SelectFolder(QWidget* parent, const std::string& caption, const std::string& start,
                  const TSelectFolderOptions& options, std::string& folder) {
  return gHost->SelectFolder(parent, caption, start, options, folder);
}

bool OpenFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                    std::string& fileName) {
  return gHost->OpenFile(parent, caption, filter, fileName);
}

bool SaveFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                    std::string& fileName) {
  return gHost->SaveFile(parent, caption, filter, fileName);
}

bool OpenFolderInFileBrowser(const std::string& folder) {
  return gHost->OpenFolder(folder);
}

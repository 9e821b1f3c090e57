#pragma once
// The folder of one export. It is made, exclusively, under a temporary name below the root,
// filled, and only then given its name: a folder named "OvLogs_..." always holds a whole
// export. A name another export took (two in one second) gets a suffix; an export that fails
// removes what it wrote; one whose program was killed leaves its folder under the temporary
// name (a dot, the name, ".partial"), which nobody takes for an export.

#include <string>

class TExportFolder {
 public:
  // Makes root when missing and the temporary folder below it; raises "Could not create
  // folder: " with root and name.
  TExportFolder(const std::string& root, const std::string& name);
  // Removes the temporary folder and what is in it, unless it was published.
  ~TExportFolder();
  TExportFolder(const TExportFolder&) = delete;
  TExportFolder& operator=(const TExportFolder&) = delete;

  // Where the export writes.
  const std::string& Path() const { return temp_; }
  // Gives the folder its name, or the name and " (2)", " (3)", ... when that is taken, never
  // replacing another folder; returns the folder's full name. Raises "Could not create
  // folder: " with the name when it cannot be given.
  std::string Publish();

 private:
  std::string root_;
  std::string name_;
  std::string temp_;
  bool published_ = false;
};

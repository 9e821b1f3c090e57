#pragma once
// A scratch folder per test, and whole-file reads and writes for exact content checks.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/OsTestPlatform.h"
#include "support/TempDir.h"

// text with the line end of the system's new text files ("\r\n" on Windows) for each "\n".
inline std::string NewFileText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c == '\n')
      out += kNewFileLineEnd;
    else
      out += c;
  return out;
}

class TScratchFolder {
 public:
  TScratchFolder() : path_(MakeTempFolder("ov_settings_")) {}
  ~TScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }
  // Names of everything in the folder, sorted.
  std::string Listing() const { return ListingOf(path_); }
  static std::string ListingOf(const std::filesystem::path& folder) {
    std::string names;
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    for (const auto& n : all) names += n + ";";
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteWholeFile(const std::string& name, const std::string& data) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << data;
}

// The message of the error that f raises, or "<no error>".
inline std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

inline std::vector<std::string> Lines(std::initializer_list<const char*> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

#pragma once
// A private folder under the system's temporary folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

// A file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the users' guide's pictures are rendered (scripts/doc-pictures sets it): folders get
// short names there, as a clinic's would read in a picture; nullptr otherwise.
inline const char* PictureRoot() {
  const char* root = std::getenv("OV_PICTURE_ROOT");
  return root && *root ? root : nullptr;
}

// A new folder of its own under the system's temporary folder, named prefix and a random
// number; on every system. Under the picture root: "site1", "site2"...
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  if (const char* root = PictureRoot()) {
    std::filesystem::create_directories(root);
    for (int n = 1; n < 100000; ++n) {
      auto path = std::filesystem::path(root) / ("site" + std::to_string(n));
      if (std::filesystem::create_directory(path)) return path;
    }
  }
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no temporary folder could be made");
}

class TempDir {
 public:
  TempDir() : path_(MakeTempFolder("ovtest-")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes a file (bytes exactly as given) and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = (path_ / name).string();
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
    return full;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(path_ / name); }

 private:
  std::filesystem::path path_;
};

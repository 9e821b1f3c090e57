#pragma once
// Checks on what ovlog printed.

#include <string>
#include <vector>

// The last line of a text, without its line end.
inline std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// True when text is nothing but whole JSON Lines messages: each line one object that starts
// with the first field and ends with the last, and a line end after the last one.
inline bool WholeJsonLines(const std::string& text) {
  if (text.empty()) return true;
  if (text.back() != '\n') return false;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (line.rfind("{\"LogID\":", 0) != 0 || line.size() < 2 || line.back() != '}' ||
        line.find("\"LocationName\":") == std::string::npos)
      return false;
    start = end + 1;
  }
  return true;
}

// The command line that runs argv as the user nobody (the tests run as root, whose rights
// would hide what an unprivileged user meets): util-linux's setpriv.
inline std::vector<std::string> AsNobody(const std::vector<std::string>& argv) {
  std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                  "--clear-groups", "--"};
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

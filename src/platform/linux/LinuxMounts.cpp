/*
 * Finds the mount that holds a path in a table in /proc/mounts form and tells whether that mount's
 * type is a network file system. Each mount-point field is unescaped before it is matched.
 */
#include "platform/linux/LinuxMounts.h"

#include <sstream>
#include <string>

namespace {

// The mounts table writes blanks, TABs, line breaks and backslashes in paths as octal escapes.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    // Only a backslash followed by three octal digits is decoded, so "\040" becomes a blank (4 * 8
    // = 32).
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

bool IsOnNetworkMount(std::string_view path, std::string_view mountsTable) {
  static const char* const kNetTypes[] = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                          "fuse.sshfs", "9p",   "afs",  "ncpfs"};
  std::istringstream in{std::string(mountsTable)};
  std::string line;
  size_t bestLen = 0;
  bool bestNet = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dev, mnt, type;
    if (!(fields >> dev >> mnt >> type)) continue;
    mnt = UnescapeMountField(mnt);
    // A mount point counts only at a path boundary: /mnt/a holds /mnt/a/x but not /mnt/ab.
    bool prefix = path.substr(0, mnt.size()) == mnt &&
                  (mnt == "/" || path.size() == mnt.size() || path[mnt.size()] == '/');
    // A mount of equal length passes this test, so the later line wins, as a mount stacked on the
    // same point does.
    if (!prefix || mnt.size() < bestLen) continue;
    bestLen = mnt.size();
    bestNet = false;
    for (const char* t : kNetTypes)
      if (type == t) bestNet = true;
  }
  return bestNet;
}

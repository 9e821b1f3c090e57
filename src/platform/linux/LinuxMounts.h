#pragma once
// The network-mount test of the Linux implementation, over a mounts table in /proc/mounts
// form, apart so that it can be tested with tables of any kind.

#include <string_view>

// Whether the mount that holds path (the longest mount point that is a prefix of it) is of a
// network file system: nfs, cifs, smb, sshfs, 9p, afs, ncpfs.
bool IsOnNetworkMount(std::string_view path, std::string_view mountsTable);

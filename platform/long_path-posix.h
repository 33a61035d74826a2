#pragma once
// Shared by the POSIX platform files only: a path however long, reached the
// way a run reached it, through its folders.
#include <fcntl.h>

#include "platform/files.h"
#include "platform/system_path.h"

namespace vask::platform {

// Where a path's last name is looked up. A path the system takes in one call
// is given to it whole (at is then AT_FDCWD and name the whole path), so
// that nothing changes for it. A longer one, which only a walk of a tree or
// a current folder deeper than PATH_MAX leads to, has its folders opened
// first: as many at once as the system takes (a link among them followed,
// as in any shorter path), then each further one from the one above it,
// a symbolic link among those followed only when it belongs to the user or
// to the owner of the folder it leads to, as a link to a file is judged;
// folder then holds the last one open and name is the path's last name.
// error is the errno of the folder on the way that could not be opened (0
// when it was reached); foreignLink says that it is a link not followed.
struct ReachedName {
  OpenFile folder;
  int at = AT_FDCWD;
  const char* name = "";
  int error = 0;
  bool foreignLink = false;
};
ReachedName reachName(const SystemPath& path);

// Why a path was not reached when foreignLink is set.
inline constexpr const char* kForeignFolderLink =
    "a folder on its way is a symbolic link owned by neither you nor the owner of the folder it points to";

}  // namespace vask::platform

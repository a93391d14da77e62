// A file with other hard links is one inode under several names, some maybe
// outside the drive, where the program must change nothing.  Before the
// program changes such a file (creates it anew, opens it for writing, sets
// its attributes), its entry gets an inode of its own and the other names
// keep the file as it was.  DOS has no hard links, so the program sees no
// difference.
#pragma once

#include <sys/stat.h>

#include <string>

namespace ravex::platform::host {

// Puts a new file in place of the entry name in dirFd, whose present inode
// is open as from with status st: a copy of its content, DOS attributes and
// times when copy is set, else empty; its mode, and its owner where the
// program may give it.  The entry is replaced by one rename, so it is never
// missing.  Returns the new file's descriptor (read and write), or -1 with
// errno set; the entry is then as it was.
int SeparateLinkedEntry(int dirFd, const std::string& name, int from, const struct stat& st,
                        bool copy);

}  // namespace ravex::platform::host

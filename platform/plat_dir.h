// Directory listings: the files of a data folder whose names match a
// wildcard, for the picture banks' wildcards and browse folders and the
// clip lists.
//
// Threads: any thread; each call reads the disk on its own.
#pragma once

#include <string>
#include <vector>

// The file names (no folder part) matching `pattern`, a data path whose
// last backslash-separated part may hold '*' (any run of characters) and
// '?' (one character), compared without regard to ASCII letter case. Only
// regular files count. The names come sorted in byte order, so one folder
// always lists the same way whatever order the file system keeps. Empty
// when the folder cannot be read.
std::vector<std::string> plat_dir_list(const std::string &pattern);

// True when `name` matches the wildcard `pattern` ('*', '?', ASCII letter
// case ignored).
bool plat_wildcard_match(const char *pattern, const char *name);

// Walking the data folder by hand (the browser tool): one folder's entries
// read in one pass, and the check that a path, with its symbolic links
// resolved, stays inside a root folder.
//
// Threads: any thread; each call reads the disk on its own.
#pragma once

#include <string>
#include <vector>

struct plat_folder_entry {
    std::string name;
    bool folder;            // a folder, or a link to one
};

// Every entry of the folder at a data path ("dat\pics\"), read in one pass
// over the folder and sorted by name in byte order; "." and ".." are not
// entries. False (and an empty list) when the folder cannot be read.
bool plat_folder_read(const std::string &folder, std::vector<plat_folder_entry> &entries);

// True when the data path `path`, with every symbolic link and ".." in it
// resolved, is the folder `root` (also resolved) or lies under it. A root
// that does not exist holds nothing.
bool plat_path_within(const std::string &root, const std::string &path);

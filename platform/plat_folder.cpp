// Folder walks and containment through std::filesystem.
#include "platform/plat_folder.h"

#include "platform/plat_system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool plat_folder_read(const std::string &folder, std::vector<plat_folder_entry> &entries)
{
    entries.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(plat_path(folder), ec), end;
    if (ec)
        return false;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // is_directory follows a link: a link to a folder lists as one, and
        // whether it may be entered is the caller's containment check.
        const bool folder_entry = it->is_directory(type_ec);
        entries.push_back({it->path().filename().string(), folder_entry});
    }
    if (ec) {
        entries.clear();
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const plat_folder_entry &a, const plat_folder_entry &b) { return a.name < b.name; });
    return true;
}

bool plat_path_within(const std::string &root, const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(plat_path(root), ec);
    if (ec)
        return false;
    // weakly_canonical: a name that does not exist yet still has its
    // existing leading part resolved, links and all.
    const std::filesystem::path full = std::filesystem::weakly_canonical(plat_path(path), ec);
    if (ec)
        return false;
    auto b = base.begin(), f = full.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *f != *b)
            return false;
    return true;
}

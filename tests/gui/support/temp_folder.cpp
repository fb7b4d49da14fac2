/*
 * Builds names in the temporary directory from the process id, the tick count and a counter, and
 * keeps a directory whose copied files are recorded so that the destructor can delete them.
 */
#include "temp_folder.h"

#include <windows.h>

namespace halvik::gui {

namespace {
unsigned long next_unique_number = 0;
}

std::string UniqueTempPath(const std::string &prefix, const std::string &extension) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + prefix + "_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(GetTickCount()) + "_" + std::to_string(++next_unique_number) + extension;
}

TempFolder::TempFolder() {
    const std::string path = UniqueTempPath("halvik_gui", "");
    if (CreateDirectoryA(path.c_str(), nullptr)) {
        path_ = path + "\\";
    }
}

TempFolder::~TempFolder() {
    // RemoveDirectoryA takes only an empty directory, so the recorded files have to go first.
    for (const std::string &file : files_) {
        DeleteFileA(file.c_str());
    }
    if (!path_.empty()) {
        RemoveDirectoryA(path_.c_str());
    }
}

bool TempFolder::CopyIn(const std::string &source, const std::string &name) {
    if (path_.empty()) {
        return false;
    }
    const std::string target = path_ + name;
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
        return false;
    }
    // Recorded only after the copy succeeded, so the destructor deletes nothing that CopyIn did
    // not put there.
    files_.push_back(target);
    return true;
}

}  // namespace halvik::gui

// A folder of its own under the temporary directory, removed with its files.
#pragma once

#include <string>
#include <vector>

namespace halvik::gui {

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder();

    // With a trailing backslash; empty if the folder could not be made.
    const std::string &Path() const { return path_; }

    // Copies a file in under the given name; false on failure.
    bool CopyIn(const std::string &source, const std::string &name);

private:
    std::string path_;
    std::vector<std::string> files_;
};

// A file name under the temporary directory that nothing uses yet.
std::string UniqueTempPath(const std::string &prefix, const std::string &extension);

}  // namespace halvik::gui

#include "AppTitle.h"

std::string AppTitleFromModulePath(std::string_view modulePath)
{
    const size_t nameStart = modulePath.find_last_of("\\/:");
    std::string_view name =
        nameStart == std::string_view::npos ? modulePath : modulePath.substr(nameStart + 1);
    // Only a dot inside the file name starts the extension, never one in a folder name.
    const size_t extensionStart = name.find_last_of('.');
    if (extensionStart != std::string_view::npos)
        name = name.substr(0, extensionStart);
    return std::string(name);
}

/*
 * Builds the program's path from the running executable's own folder, whatever the working
 * directory is.
 */
#include "utility_executable.h"

#include <windows.h>

std::string UtilityExecutablePath()
{
    char ownPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
    std::string folder(ownPath);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "Halvik_Gsensor_Utility.exe";
}

/*
 * Reads the system menu of another process by making that process load a helper module, then
 * waiting for a dump file named after its process id. The file's lines become the entries, and the
 * file is deleted afterwards. A failed load or a timeout gives no value, while an empty dump gives
 * an empty list.
 */
#include "system_menu_reader.h"

#include "polling.h"
#include "system_menu_dump.h"

#include <fstream>

namespace halvik::gui {

namespace {

// Runs LoadLibraryA of the module inside the process; true once it has returned.
bool LoadModuleInto(HANDLE process, const std::string &modulePath, DWORD timeoutMs) {
    // LoadLibraryA will run in the other process and can read only that process's memory, so the
    // path is copied there with its terminating null.
    void *remotePath = VirtualAllocEx(process, nullptr, modulePath.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                      PAGE_READWRITE);
    if (remotePath == nullptr) {
        return false;
    }
    bool loaded = false;
    // kernel32 sits at the same address in every process of a session.
    auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    if (WriteProcessMemory(process, remotePath, modulePath.c_str(), modulePath.size() + 1, nullptr)) {
        HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadLibrary, remotePath, 0, nullptr);
        if (thread != nullptr) {
            DWORD moduleLow = 0;
            // The thread's exit code is LoadLibraryA's return value cut to 32 bits, with 0 for a
            // failed load. It means something only after the thread has ended, hence the wait
            // first.
            loaded = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0 &&
                     GetExitCodeThread(thread, &moduleLow) && moduleLow != 0;
            CloseHandle(thread);
        }
    }
    VirtualFreeEx(process, remotePath, 0, MEM_RELEASE);
    return loaded;
}

}  // namespace

std::optional<std::vector<std::string>> ReadSystemMenu(const process::ChildProcess &process, DWORD timeoutMs) {
    const std::string dumpPath = SystemMenuDumpPath(process.Id());
    // The file's existence is the signal waited for below, so a leftover from an earlier call
    // would end that wait at once with old entries.
    DeleteFileA(dumpPath.c_str());
    // The limit applies to the load and to the file wait separately: with 2000 ms the call can
    // take about 4000.
    if (!LoadModuleInto(process.Handle(), halvik::process::OwnFolder() + kSystemMenuDumpModule, timeoutMs) ||
        !ui::WaitUntil([&] { return GetFileAttributesA(dumpPath.c_str()) != INVALID_FILE_ATTRIBUTES; },
                       timeoutMs)) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    {
        std::ifstream dump(dumpPath);
        for (std::string line; std::getline(dump, line);) {
            entries.push_back(line);
        }
    }
    // The stream's block has closed the file by now; Windows would refuse to delete it while the
    // stream held it open.
    DeleteFileA(dumpPath.c_str());
    return entries;
}

}  // namespace halvik::gui

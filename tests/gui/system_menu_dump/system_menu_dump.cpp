// Loaded into the running utility by a test: writes the entries of the main
// dialog's system menu to "%TEMP%\halvik_system_menu_<pid>.txt" and unloads
// itself. Menus of another process cannot be read from outside under Wine.
#include "system_menu_dump.h"

#include "utility_ui.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Set in DllMain before the worker starts, because the worker needs it to unload the module.
HMODULE self = nullptr;

// The second parameter carries the address of the caller's HWND. Returning FALSE stops the
// enumeration at the first match; without a match that handle stays null.
BOOL CALLBACK FindOwnMainDialog(HWND window, LPARAM found) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char caption[128] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (processId == GetCurrentProcessId() && std::string(caption) == halvik::ui::kMainCaption &&
        GetDlgItem(window, halvik::ui::kRegisterList) != nullptr) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void DumpSystemMenu() {
    HWND dialog = nullptr;
    EnumWindows(FindOwnMainDialog, reinterpret_cast<LPARAM>(&dialog));
    // FALSE asks for the menu as the window now has it. TRUE would reset it to the default and
    // lose the program's own entries.
    HMENU menu = dialog != nullptr ? GetSystemMenu(dialog, FALSE) : nullptr;

    const std::string path = halvik::gui::SystemMenuDumpPath(GetCurrentProcessId());
    // Written under a second name and renamed once closed, so whoever waits for the final name
    // does not find half a dump.
    const std::string partial = path + ".partial";
    FILE *out = std::fopen(partial.c_str(), "w");
    if (out == nullptr) {
        return;
    }
    // Without a dialog or menu the count is 0 and the result is an empty file.
    const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
    for (int position = 0; position < count; ++position) {
        char text[256] = {};
        MENUITEMINFOA item{};
        // Filled in afresh for each entry, because the call overwrites cch with the length of the
        // text.
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item)) {
            std::fprintf(out, "UNREADABLE\n");
        } else if (item.fType & MFT_SEPARATOR) {
            std::fprintf(out, "%s\n", halvik::gui::kDumpSeparator);
        } else {
            std::fprintf(out, "%u %s\n", item.wID, text);
        }
    }
    std::fclose(out);
    MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

DWORD WINAPI DumpAndUnload(LPVOID) {
    DumpSystemMenu();
    // Frees the module and ends the thread in one call. After a plain FreeLibrary the thread would
    // return into code that is no longer mapped.
    FreeLibraryAndExitThread(self, 0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        // The work waits until the loader has finished with this module.
        HANDLE worker = CreateThread(nullptr, 0, DumpAndUnload, nullptr, 0, nullptr);
        if (worker != nullptr) {
            CloseHandle(worker);
        }
    }
    return TRUE;
}

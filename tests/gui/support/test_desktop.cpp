/*
 * Registers a desktop of fixed size in Wine's settings, creates it and attaches the calling thread
 * to it.
 */
#include "test_desktop.h"

#include <windows.h>

#include <cstring>

namespace halvik::gui {

namespace {

constexpr const char *kDesktopName = "HalvikGuiTests";
constexpr const char *kDesktopSize = "1280x1024";
// Wine makes a desktop listed here with a size a virtual desktop.
constexpr const char *kWineDesktopsKey = "Software\\Wine\\Explorer\\Desktops";

bool DeclareVirtualDesktop() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kWineDesktopsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The length of a REG_SZ value includes the terminating null: 9 characters of 1280x1024 plus
    // one make 10 bytes.
    const bool set = RegSetValueExA(key, kDesktopName, 0, REG_SZ, reinterpret_cast<const BYTE *>(kDesktopSize),
                                    static_cast<DWORD>(std::strlen(kDesktopSize) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool SwitchToDesktop() {
    if (!DeclareVirtualDesktop()) {
        return false;
    }
    HDESK desktop = CreateDesktopA(kDesktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop != nullptr && SetThreadDesktop(desktop);
}

}  // namespace

bool EnterTestDesktop() {
    // The switch runs on the first call only. Later calls get the stored result, and a different
    // thread that calls then is not moved.
    static const bool entered = SwitchToDesktop();
    return entered;
}

}  // namespace halvik::gui

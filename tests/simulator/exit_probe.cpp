// Loads the stand-in, asks it once whether the driver is open and ends the
// process with the DLL still loaded, so its log shows how a process end looks.
#include <windows.h>

#include <cstdint>

int main() {
    const HMODULE standin = LoadLibraryA("inpoutx64.dll");
    if (standin == nullptr) {
        return 2;
    }
    using IsOpenFn = int32_t (*)(void);
    const auto is_open = reinterpret_cast<IsOpenFn>(reinterpret_cast<void*>(GetProcAddress(standin, "IsInpOutDriverOpen")));
    if (is_open == nullptr) {
        return 3;
    }
    return is_open() == 1 ? 0 : 1;
}

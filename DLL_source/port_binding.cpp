#include "port_binding.h"

#include <windows.h>

#include "gsensor_constants.h"

namespace halvik {

namespace {

// The driver library's entry points; ports travel as 16-bit quantities.
using Out32_Entry = void (*)(int16_t port, int16_t value);
using Inp32_Entry = int16_t (*)(int16_t port);
using Driver_Open_Entry = int32_t (*)();

HMODULE driver_module = nullptr;
Out32_Entry out32_entry = nullptr;
Inp32_Entry inp32_entry = nullptr;
Driver_Open_Entry driver_open_entry = nullptr;
uint8_t library_ready = 0;

template <typename Entry>
Entry Resolve(const char *name)
{
    // Through the generic function pointer type, which -Wcast-function-type accepts.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(driver_module, name)));
}

}  // namespace

bool Bind_Port_Driver()
{
    // Whatever library is loaded gets this process's port access, so it comes
    // only from the program's own folder or the system folder, never from the
    // current directory or PATH. A module still held from a failed attempt is
    // reused, so repeated attempts never raise its load count.
    if (driver_module == nullptr)
        driver_module = LoadLibraryExA(PORT_DRIVER_FILE, nullptr,
                                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (driver_module == nullptr)
        return false;
    out32_entry = Resolve<Out32_Entry>(PORT_DRIVER_OUT32);
    inp32_entry = Resolve<Inp32_Entry>(PORT_DRIVER_INP32);
    driver_open_entry = Resolve<Driver_Open_Entry>(PORT_DRIVER_IS_OPEN);
    if (out32_entry == nullptr || inp32_entry == nullptr || driver_open_entry == nullptr)
        return false;
    return driver_open_entry() != 0;
}

bool Ensure_Bound()
{
    if (library_ready == 1)
        return true;
    if (!Bind_Port_Driver())
        return false;
    library_ready = 1;
    return true;
}

void Port_Write(uint16_t port, uint16_t value)
{
    if (Ensure_Bound())
        out32_entry(static_cast<int16_t>(port), static_cast<int16_t>(value));
}

bool Port_Read(uint16_t port, uint16_t &value)
{
    if (!Ensure_Bound())
        return false;
    value = static_cast<uint16_t>(inp32_entry(static_cast<int16_t>(port)));
    return true;
}

void Release_Port_Driver()
{
    if (driver_module != nullptr) {
        FreeLibrary(driver_module);
        driver_module = nullptr;
        out32_entry = nullptr;
        inp32_entry = nullptr;
        driver_open_entry = nullptr;
    }
    library_ready = 0;
}

}  // namespace halvik

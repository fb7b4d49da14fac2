# The library's sources, for the cross build and the native one.

# The bus sequences, the bus lock and the accelerometer operations: no Windows header.
set(HALVIK_DLL_CORE_SOURCES
    access_rules.cpp
    accelerometer.cpp
    bus_lock.cpp
    smbus_block_read.cpp
    smbus_host.cpp)

# The exports and what binds them to the machine: the driver library, the mutex.
set(HALVIK_DLL_WINDOWS_SOURCES
    driver_port_seam.cpp
    gsensor_exports.cpp
    mutex_bus_lock.cpp
    port_binding.cpp)

# The export list, for the DLL and for the MSVC import library.
set(HALVIK_DLL_EXPORT_DEFINITION Halvik_Gsensor.def)

foreach(sources IN ITEMS HALVIK_DLL_CORE_SOURCES HALVIK_DLL_WINDOWS_SOURCES HALVIK_DLL_EXPORT_DEFINITION)
    list(TRANSFORM ${sources} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

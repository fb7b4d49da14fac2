# The dialog program's sources, for the cross build and the native one; its
# resources stay with the resource compiler's steps in CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/framework/sources.cmake)

# Icon placement and the register panel's choices: no Windows header.
set(HALVIK_UTILITY_CORE_SOURCES
    IconPlacement.cpp
    RegisterChoice.cpp)

# The dialog, its panels and the about box.
set(HALVIK_UTILITY_WINDOWS_SOURCES
    AboutDlg.cpp
    AxisDisplay.cpp
    Halvik_Gsensor_Utility.cpp
    Halvik_Gsensor_UtilityDlg.cpp
    RegisterMapColumns.cpp
    RegisterMapView.cpp
    RegisterPanel.cpp)

foreach(sources IN ITEMS HALVIK_UTILITY_CORE_SOURCES HALVIK_UTILITY_WINDOWS_SOURCES)
    list(TRANSFORM ${sources} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

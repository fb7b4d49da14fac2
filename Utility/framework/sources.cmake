# The dialog layer's sources, for the cross build and the native one.

# The application's title: no Windows header.
set(HALVIK_DIALOG_FRAMEWORK_CORE_SOURCES AppTitle.cpp)

# The application base, dialogs with message maps, control wrappers.
set(HALVIK_DIALOG_FRAMEWORK_WINDOWS_SOURCES
    Dialog.cpp
    MessageMap.cpp
    ResourceString.cpp
    WinApp.cpp
    Wnd.cpp)

# The program entry, compiled into the executable itself: the C runtime's reference
# to WinMain would not pull it out of a static library.
set(HALVIK_DIALOG_FRAMEWORK_ENTRY_SOURCES AppEntry.cpp)

foreach(sources IN ITEMS HALVIK_DIALOG_FRAMEWORK_CORE_SOURCES HALVIK_DIALOG_FRAMEWORK_WINDOWS_SOURCES
                         HALVIK_DIALOG_FRAMEWORK_ENTRY_SOURCES)
    list(TRANSFORM ${sources} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

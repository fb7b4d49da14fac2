# The live scope's sources.

# The sample history, the per-column decimation, the frame's layout and its rasteriser, the
# status line and the save: no Windows header, built natively and tested there.
set(HALVIK_SCOPE_CORE_SOURCES
    ColumnDecimation.cpp
    PixelCanvas.cpp
    ScopeFrameLayout.cpp
    ScopeHistory.cpp
    ScopeSave.cpp
    ScopeSaveName.cpp
    ScopeStatusText.cpp)

list(TRANSFORM HALVIK_SCOPE_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# The register map's sources, for the cross build and the native one; none needs Windows.
set(HALVIK_REGISTER_MAP_SOURCES
    HexText.cpp
    RegisterFields.cpp
    RegisterLookup.cpp)
list(TRANSFORM HALVIK_REGISTER_MAP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

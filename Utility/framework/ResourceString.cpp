/*
 * Reads string table entries through a fixed buffer, so text past 255 bytes is cut.
 */
#include "ResourceString.h"

std::string LoadResourceString(UINT stringId)
{
    char text[256] = {};
    const int length = LoadStringA(GetModuleHandleA(nullptr), stringId, text, static_cast<int>(sizeof text));
    return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

/*
 * Looks a message up in a dialog class's table, then in each base table, so a derived entry wins.
 */
#include "MessageMap.h"

namespace {

bool Matches(const MessageEntry& entry, UINT message, WPARAM wParam)
{
    if (entry.message != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    // BN_CLICKED is 0, the code menu commands carry too, so for one id the earlier entry wins.
    return LOWORD(wParam) == entry.controlId && HIWORD(wParam) == entry.notifyCode;
}

} // namespace

const MessageEntry* FindMessageEntry(const MessageMap& map, UINT message, WPARAM wParam)
{
    for (const MessageMap* level = &map; level != nullptr; level = level->base) {
        for (size_t i = 0; i < level->count; ++i) {
            if (Matches(level->entries[i], message, wParam))
                return &level->entries[i];
        }
    }
    return nullptr;
}

/*
 * Halves the leftover space: extents 37 and 32 give 3.
 */
#include "IconPlacement.h"

int CenteredIconOrigin(int clientExtent, int iconExtent)
{
    return (clientExtent - iconExtent + 1) / 2;
}

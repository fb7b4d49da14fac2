// Where the minimised dialog draws its icon.
#pragma once

// (client - icon + 1) / 2 in signed arithmetic, truncating toward zero: an odd difference
// puts the extra pixel before the icon.
int CenteredIconOrigin(int clientExtent, int iconExtent);

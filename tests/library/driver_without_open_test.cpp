// A port-I/O driver library that exports Out32 and Inp32 but no
// IsInpOutDriverOpen, so the library's binding must fail on it.
#include <cstdint>

extern "C" {

void Out32(int16_t, int16_t) {}

int16_t Inp32(int16_t)
{
    return 0xFF;
}

}

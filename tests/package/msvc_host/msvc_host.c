/* A host of Halvik_Gsensor.dll as an MSVC toolchain builds one: compiled for the
 * MSVC ABI and linked with lld-link against Halvik_Gsensor.lib, without a C
 * runtime. Run beside the stand-in with HALVIK_INPOUT_SIM="axes=-300,2,256;bus_us=0",
 * ACT_TAP_STATUS held at 0x41 and INT_SOURCE at 0x92, it calls every export and
 * checks what each returns; exit code 0 when all hold.
 *
 * With no runtime to call, it avoids whatever the compiler would turn into a
 * runtime helper: floating point, large stack arrays, zeroed structs. */
#include <stdint.h>

#include "Halvik_Gsensor.h"

/* kernel32, declared here as no SDK is at hand. */
typedef void *HANDLE;
typedef unsigned long DWORD;
typedef int BOOL;
#define WINAPI __stdcall
#define STD_OUTPUT_HANDLE ((DWORD)-11)
__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD which);
__declspec(dllimport) BOOL WINAPI
    WriteFile(HANDLE file, const void *data, DWORD size, DWORD *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned int code);

static HANDLE output;
static int failures;

static void write_text(const char *text) {
    DWORD size = 0;
    DWORD written = 0;
    while (text[size] != '\0')
        ++size;
    WriteFile(output, text, size, &written, 0);
}

static void check(int ok, const char *what) {
    write_text(ok ? "ok   " : "FAIL ");
    write_text(what);
    write_text("\r\n");
    if (!ok)
        ++failures;
}

static void write_count(int count) {
    char digits[12];
    int at = (int)sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + count % 10);
        count /= 10;
    } while (count > 0 && at > 0);
    write_text(digits + at);
}

#define FIFO_CAPACITY 4
static int16_t samples[3 * FIFO_CAPACITY];

static int fifo_samples_hold(int32_t count, int16_t x, int16_t y, int16_t z) {
    int32_t i;
    for (i = 0; i < count; ++i) {
        if (samples[3 * i] != x || samples[3 * i + 1] != y || samples[3 * i + 2] != z)
            return 0;
    }
    return 1;
}

void host_main(void) {
    int32_t major = -1;
    int32_t minor = -1;
    uint8_t value = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    int32_t count = -1;
    uint8_t fifo_status = 0;
    uint8_t int_source = 0;
    uint8_t act_tap_status = 0;

    output = GetStdHandle(STD_OUTPUT_HANDLE);

    check(Get_DLL_Version(&major, &minor) == 0 && major == 1 && minor == 0, "Get_DLL_Version gives 1.0");
    check(Library_Initial() == 1, "Library_Initial binds the driver library");
    check(InitAccelerometer() == GS_OK, "InitAccelerometer");

    check(G_Sensor_Read(0, &value) == GS_OK && value == 0xE5, "G_Sensor_Read of the device id");
    check(G_Sensor_Write(29, 0xA5) == GS_OK, "G_Sensor_Write of THRESH_TAP");
    value = 0;
    check(G_Sensor_Read(29, &value) == GS_OK && value == 0xA5, "G_Sensor_Read gives the written value back");
    value = 0x77;
    check(G_Sensor_Read(1, &value) == GS_BAD_REGISTER && value == 0x77,
          "G_Sensor_Read refuses a reserved register and leaves the value alone");
    check(G_Sensor_Write(0, 0x00) == GS_BAD_REGISTER, "G_Sensor_Write refuses the device id");

    /* Negative, small and large: a sign or byte-order slip across the ABI shows. */
    check(G_Sensor_X_Axis(&x) == GS_OK && x == -300, "G_Sensor_X_Axis");
    check(G_Sensor_Y_Axis(&y) == GS_OK && y == 2, "G_Sensor_Y_Axis");
    check(G_Sensor_Z_Axis(&z) == GS_OK && z == 256, "G_Sensor_Z_Axis");
    x = y = z = 0;
    check(G_Sensor_XYZ_Axes(&x, &y, &z) == GS_OK && x == -300 && y == 2 && z == 256, "G_Sensor_XYZ_Axes");
    check(G_Sensor_XYZ_Axes(&x, &y, 0) == GS_BAD_ARGUMENT, "G_Sensor_XYZ_Axes refuses a null pointer");

    /* Every sample the FIFO gives is the one measurement the stand-in holds. */
    count = -1;
    fifo_status = 0xFF;
    check(G_Sensor_Read_Fifo(samples, FIFO_CAPACITY, &count, &fifo_status) == GS_OK && count >= 0 &&
              count <= FIFO_CAPACITY && count <= (fifo_status & 0x3F),
          "G_Sensor_Read_Fifo");
    check(fifo_samples_hold(count, -300, 2, 256), "G_Sensor_Read_Fifo's samples");
    count = -1;
    check(G_Sensor_Read_Fifo(samples, 0, &count, &fifo_status) == GS_BAD_ARGUMENT && count == -1,
          "G_Sensor_Read_Fifo refuses a capacity of 0 and writes nothing");

    /* Two different bytes: swapped pointers show. */
    check(G_Sensor_Read_Events(&int_source, &act_tap_status) == GS_OK && int_source == 0x92 && act_tap_status == 0x41,
          "G_Sensor_Read_Events");
    int_source = 0x77;
    check(G_Sensor_Read_Events(&int_source, 0) == GS_BAD_ARGUMENT && int_source == 0x77,
          "G_Sensor_Read_Events refuses a null pointer and writes nothing");

    Library_Release();
    check(Library_Initial() == 1, "Library_Initial binds again after Library_Release");
    Library_Release();

    write_count(failures);
    write_text(" problems\r\n");
    ExitProcess(failures == 0 ? 0 : 1);
}

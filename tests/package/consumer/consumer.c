/* A plain C host of Halvik_Gsensor.dll, built against the installed package and
 * run beside the stand-in with HALVIK_INPOUT_SIM="axes=-300,2,256", ACT_TAP_STATUS
 * held at 0x41 and INT_SOURCE at 0x92: calls every export once or more and checks
 * what it returns. Exit code 0 when all hold. */
#include <stdint.h>
#include <stdio.h>

#include "Halvik_Gsensor.h"

/* Counts failed checks over the whole run and decides the exit code. */
static int failures = 0;

/* Prints one line per check and carries on after a failure, so a single run reports every problem. */
static void check(int ok, const char *what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

int main(void)
{
    /* Start values that a correct call has to replace, so an export that does nothing is caught. */
    int32_t major = -1, minor = -1;
    uint8_t value = 0;
    int16_t x = 0, y = 0, z = 0;
    /* Room for four samples of three axes, matching the capacity of 4 passed below. */
    int16_t samples[3 * 4];
    int32_t count = -1;
    uint8_t fifo_status = 0;
    uint8_t int_source = 0, act_tap_status = 0;

    Get_DLL_Version(&major, &minor);
    check(major == 1 && minor == 0, "Get_DLL_Version gives 1.0");

    /* Binding has to come before the calls that reach the sensor. The version query above works
       without it. */
    check(Library_Initial() == 1, "Library_Initial binds the driver library");
    check(InitAccelerometer() == GS_OK, "InitAccelerometer");

    check(G_Sensor_Read(0, &value) == GS_OK && value == 0xE5, "G_Sensor_Read of the device id");
    check(G_Sensor_Write(29, 0x5A) == GS_OK, "G_Sensor_Write of THRESH_TAP");
    /* Cleared so that the comparison depends on the value being read back. */
    value = 0;
    check(G_Sensor_Read(29, &value) == GS_OK && value == 0x5A, "G_Sensor_Read gives the written value back");
    /* A marker no earlier step produced; it must survive the refused read. */
    value = 0x77;
    check(G_Sensor_Read(1, &value) == GS_BAD_REGISTER && value == 0x77,
          "G_Sensor_Read refuses a reserved register and leaves the value alone");
    check(G_Sensor_Write(0, 0x00) == GS_BAD_REGISTER, "G_Sensor_Write refuses the device id");

    check(G_Sensor_X_Axis(&x) == GS_OK && x == -300, "G_Sensor_X_Axis");
    check(G_Sensor_Y_Axis(&y) == GS_OK && y == 2, "G_Sensor_Y_Axis");
    check(G_Sensor_Z_Axis(&z) == GS_OK && z == 256, "G_Sensor_Z_Axis");
    /* Cleared because the single-axis calls already left the expected numbers in these variables. */
    x = y = z = 0;
    check(G_Sensor_XYZ_Axes(&x, &y, &z) == GS_OK && x == -300 && y == 2 && z == 256, "G_Sensor_XYZ_Axes");
    /* Count starts at -1, so the 0 shows that the function stored it. An empty FIFO is a success
       with no samples, not an error. */
    check(G_Sensor_Read_Fifo(samples, 4, &count, &fifo_status) == GS_OK && count == 0 && fifo_status == 0,
          "G_Sensor_Read_Fifo finds the FIFO empty in bypass mode");
    /* Reset from the 0 of the previous call, so that a refused call which still wrote 0 would be
       noticed. */
    count = -1;
    check(G_Sensor_XYZ_Axes(&x, 0, &z) == GS_BAD_ARGUMENT, "G_Sensor_XYZ_Axes refuses a null pointer");
    check(G_Sensor_Read_Fifo(samples, 0, &count, &fifo_status) == GS_BAD_ARGUMENT && count == -1,
          "G_Sensor_Read_Fifo refuses a capacity of 0 and writes nothing");
    check(G_Sensor_Read_Events(&int_source, &act_tap_status) == GS_OK && int_source == 0x92 && act_tap_status == 0x41,
          "G_Sensor_Read_Events");
    /* Replaces the 0x92 from the successful call, so a write by the refused one can be seen. */
    int_source = 0x77;
    check(G_Sensor_Read_Events(&int_source, 0) == GS_BAD_ARGUMENT && int_source == 0x77,
          "G_Sensor_Read_Events refuses a null pointer and writes nothing");

    /* Releasing must leave the library able to bind again in the same process. The second binding
       gets its own release. */
    Library_Release();
    check(Library_Initial() == 1, "Library_Initial binds again after Library_Release");
    Library_Release();

    printf("%d problems\n", failures);
    /* Any number of failures gives 1; the count itself goes to the output above. */
    return failures == 0 ? 0 : 1;
}

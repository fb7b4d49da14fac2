/*
 * Reads a register set from a file and writes it to the device one register at a time.
 * ReadRegisterSetFile needs no bus and leaves the content check to CheckRegisterSet; RunLoad takes
 * the resulting list, binds a session and stops at the first failed write or verification.
 */
#include "LoadCommand.h"

#include "Arguments.h"
#include "RegisterCommands.h"
#include "ResultText.h"
#include "Session.h"
#include "UsageError.h"

#include "Halvik_Gsensor.h"

#include <fstream>
#include <sstream>

namespace {

// `written` counts entries from the front of the list, which works because RunLoad goes through it
// in order.
std::string WrittenList(const std::vector<RegisterSetting>& settings, size_t written)
{
    if (written == 0)
        return "no register was written";
    std::string list = "already written:";
    for (size_t i = 0; i < written; ++i)
        list += (i == 0 ? " " : ", ") + RegisterLabel(settings[i].reg) + " = " + HexByte(settings[i].value);
    return list;
}

} // namespace

std::vector<RegisterSetting> ReadRegisterSetFile(const std::string& path)
{
    // Binary mode hands the bytes to the check as they are, without line-end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw UsageError("FILE '" + path + "' cannot be read: give a register set that 'gsensor dump --format json' wrote");
    std::ostringstream text;
    text << file.rdbuf();
    return CheckRegisterSet(text.str(), path);
}

ExitCode RunLoad(SensorBus& bus, const Console& console, const std::vector<RegisterSetting>& settings, bool verify)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    for (size_t i = 0; i < settings.size(); ++i) {
        const RegisterSetting& setting = settings[i];
        const int32_t result = bus.Write(setting.reg, setting.value);
        if (result != GS_OK) {
            console.Message("writing " + HexByte(setting.value) + " to register " + RegisterLabel(setting.reg) +
                            " failed: " + DescribeResult(result) + "; load stopped, " + WrittenList(settings, i));
            return ExitCodeForResult(result);
        }
        // Verifying straight after each write means a mismatch stops the load before the next
        // register is touched.
        if (verify) {
            const ExitCode verified = VerifyWritten(bus, console, setting.reg, setting.value);
            if (verified != EXIT_SUCCESS_CODE) {
                // i + 1, because this register's write did succeed; after a failed write the list
                // ends at i and leaves the register out.
                console.Message("load stopped, " + WrittenList(settings, i + 1));
                return verified;
            }
        }
    }
    return EXIT_SUCCESS_CODE;
}

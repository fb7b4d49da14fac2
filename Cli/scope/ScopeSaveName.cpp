#include "ScopeSaveName.h"

#include <chrono>
#include <cstdio>
#include <ctime>

LocalTime SystemWallClock::Now()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
#ifdef _WIN32
    (void)localtime_s(&parts, &now);
#else
    (void)localtime_r(&now, &parts);
#endif
    constexpr int TM_BASE_YEAR = 1900;
    return {parts.tm_year + TM_BASE_YEAR, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string ScopeSaveStem(const LocalTime& time, const std::function<bool(const std::string& stem)>& taken)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "gsensor-scope-%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day,
                        time.hour, time.minute, time.second);
    const std::string stem = text;
    if (!taken(stem))
        return stem;
    for (int n = 2;; ++n) {
        const std::string numbered = stem + "-" + std::to_string(n);
        if (!taken(numbered))
            return numbered;
    }
}

// Where a save goes: a name stamped with the local time of the key press, made unique
// beside earlier saves of the same second.
#pragma once

#include <functional>
#include <string>

struct LocalTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The wall clock behind a seam, so tests name the moment.
class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual LocalTime Now() = 0;
};

class SystemWallClock : public WallClock
{
public:
    LocalTime Now() override;
};

// "gsensor-scope-20261215-210102", or with "-2", "-3" ... when `taken` says a save of that
// stem exists (its .csv or its .svg).
std::string ScopeSaveStem(const LocalTime& time, const std::function<bool(const std::string& stem)>& taken);

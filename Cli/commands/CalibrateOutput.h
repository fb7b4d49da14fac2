// How calibrate writes its report: a table in text or CSV, or a JSON document, and how
// it names an offset.
#pragma once

#include "CalibrateCommand.h"
#include "ReportedProcedure.h"

#include <cstdint>

extern const ReportWriters<CalibrationReport> CALIBRATION_WRITERS;

// The byte an offset register holds for a number of steps: two's complement.
uint8_t OffsetCode(int steps);

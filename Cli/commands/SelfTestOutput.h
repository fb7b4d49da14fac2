// How selftest writes its report: a table in text or CSV, or a JSON document.
#pragma once

#include "ReportedProcedure.h"
#include "SelfTestCommand.h"

extern const ReportWriters<SelfTestReport> SELF_TEST_WRITERS;

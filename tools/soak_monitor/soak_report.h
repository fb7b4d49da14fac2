// What a soak prints as it runs and at its end: the counters it samples and
// the verdict of the rules.
#pragma once

#include "process_counters.h"
#include "soak_rules.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace halvik::soak {

// Samples a process's counters once a second into the run, printing them once a minute.
class CounterLog {
public:
    CounterLog(HANDLE process, DWORD processId, int64_t originNs, std::vector<CounterSample> &into)
        : process_(process), processId_(processId), originNs_(originNs), nextSampleNs_(originNs),
          nextReportNs_(originNs), into_(into) {}

    // Takes a sample when one is due.
    void Poll(int64_t nowNs);

private:
    HANDLE process_;
    DWORD processId_;
    int64_t originNs_;
    int64_t nextSampleNs_;
    int64_t nextReportNs_;
    std::vector<CounterSample> &into_;
};

double Seconds(int64_t ns);

// The counters' growth, what the axes showed, the periods judged and each failure.
void PrintVerdict(const SoakRun &run, const SoakVerdict &verdict);

}  // namespace halvik::soak

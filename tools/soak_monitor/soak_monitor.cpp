// Soaks a program on the stand-in with chaos on, and says whether it held up:
// exit 0 when every rule held, 1 when one failed, 2 on bad arguments. The
// program is the utility's dialog or the command-line program's watch or
// capture (which runs on a bus the monitor sets up itself); the
// monitor starts it from its own folder with HALVIK_INPOUT_SIM=chaos=SEED,PERIOD.
#include "capture_soak.h"
#include "dialog_soak.h"
#include "soak_options.h"
#include "watch_soak.h"

#include <cstdio>

int main(int argc, char **argv) {
    using namespace halvik::soak;
    const auto options = ParseSoakOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "%s\n", kSoakUsage);
        return 2;
    }
    switch (options->target) {
    case SoakTarget::Watch:
        return RunWatchSoak(*options);
    case SoakTarget::Capture:
        return RunCaptureSoak(*options);
    default:
        return RunDialogSoak(*options);
    }
}

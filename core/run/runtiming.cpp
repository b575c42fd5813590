/*
 * Counts the run's seconds and projects the remaining seconds from the share of the total work
 * already done.
 */
#include "core/run/runtiming.h"

#include "core/text/tasktext.h"

void RunTiming::reset() {
    elapsed_ = 0;
    remaining_ = 0;
    estimated_ = false;
}

void RunTiming::tick(int totalPercent) {
    ++elapsed_;
    if (totalPercent != 0) {
        const double e = double(elapsed_);
        // For example, 20 s at 25% gives 20 / 0.25 - 20 = 60 s left.
        remaining_ = RoundHalfEven(e / (totalPercent / 100.0) - e);
        if (totalPercent >= kSteadyPercent || elapsed_ >= kSteadySeconds)
            estimated_ = true;
    }
}

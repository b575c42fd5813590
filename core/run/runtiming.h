#pragma once
// The run's clock: elapsed seconds counted in one-second ticks and the remaining time estimated
// from the total progress. A paused run is not ticked, so paused time is no encoding time.

#include <QtGlobal>

class RunTiming {
public:
    // The estimate is shown once the run has done this much of its work, or has encoded this long
    // with some progress: before that a start-up cost (probing, the encoder opening its files) is
    // spread over too little work, and the estimate climbs for the first seconds.
    static constexpr int kSteadyPercent = 5;
    static constexpr int kSteadySeconds = 10;

    // Both counters back to 0, as at the start of a run.
    void reset();
    // One tick of the run's one-second timer, with the total progress (0..100) at that moment.
    // While the progress is 0 the estimate keeps its last value.
    void tick(int totalPercent);

    qint64 elapsed() const { return elapsed_; }
    qint64 remaining() const { return remaining_; }
    // True once the estimate is steady (see kSteadyPercent), so that remaining() is worth showing;
    // it stays true until reset().
    bool hasEstimate() const { return estimated_; }

private:
    qint64 elapsed_ = 0;
    qint64 remaining_ = 0;
    bool estimated_ = false;
};

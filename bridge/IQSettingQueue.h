// Setting changes of an engine wrapper, made on the GUI thread while the
// engine thread may be running with the same engine. They are queued here and
// applied by the engine thread at the start of its next run, in the order they
// were made, so a setter never waits for a run and never changes an engine
// under a running operation.
#pragma once

#include <cstdint>
#include <mutex>

#include <vector>

class IQSettingQueue {
public:
    struct Call {
        int what;
        int value;
        double real;
        uint64_t number; // calls are numbered from 1 in the order they are made
    };

    // Every call is kept: the engine may refuse a value, and then the one
    // before it must still be in force.
    void push(int what, int value, double real = 0.0);
    // The number of the last call made so far (0: none yet).
    uint64_t mark();
    // The calls not taken yet up to and including call number `upTo`, in
    // order; later calls stay queued for later runs.
    std::vector<Call> take(uint64_t upTo = UINT64_MAX);
    // Calls taken that a run could not apply go back in front of the queue,
    // in their order, for the next run to try again.
    void putBack(std::vector<Call> calls);
    void clear();

private:
    std::mutex lock_; // a standard mutex, whose hand-over the thread checker sees
    std::vector<Call> calls_;
    uint64_t last_ = 0;
};

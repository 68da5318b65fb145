// Setting changes of an engine wrapper, made on the GUI thread while the
// engine thread may be running with the same engine. They are queued here and
// applied by the engine thread at the start of its next run, in the order they
// were made, so a setter never waits for a run and never changes an engine
// under a running operation.
#pragma once

#include <mutex>

#include <vector>

class IQSettingQueue {
public:
    struct Call {
        int what;
        int value;
        double real;
    };

    // Every call is kept: the engine may refuse a value, and then the one
    // before it must still be in force.
    void push(int what, int value, double real = 0.0);
    std::vector<Call> take();
    void clear();

private:
    std::mutex lock_; // a standard mutex, whose hand-over the thread checker sees
    std::vector<Call> calls_;
};

// Records of the engine's thread layer (opaque in engine_core.h).
#pragma once

#include "engine_core.h"

#include <atomic>
#include <pthread.h>

struct EngineEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint32_t flag; // 1 signalled, 0 clear
};

struct PoolLock {
    memCtx ctx;
    pthread_mutex_t mutex;
};

// Worker slot states (bit values).
enum : uint32_t {
    SLOT_STARTED = 1,
    SLOT_IDLE = 2,
    SLOT_DISPATCHED = 4,
    SLOT_QUIT = 8,
    SLOT_EXITED = 16,
};

struct WorkSlot {
    std::atomic<uint32_t> state;
    EngineEvent* event;
    int32_t index;
    const EngineTaskFn* table;
    int32_t stride;
    void** args;
    int32_t count;
    int32_t* counter;
    PoolLock* lock;
    EngineThread thread; // joined when the pool is destroyed
};

struct WorkPool {
    WorkSlot* slots;
    int32_t workerCount;
    int32_t counter;
    memCtx ctx;
    PoolLock* lock;
};

void* workPoolWorker(void* slot);

constexpr uint32_t kTaskRing = 32;

struct TaskEntry {
    EngineTaskFn fn;
    void* arg;
    uint32_t ticket;
};

struct TaskThreadArg {
    uint32_t index;
    TaskPool* pool;
};

struct TaskPool {
    pthread_mutex_t queueMutex;
    pthread_mutex_t doneMutex;
    pthread_cond_t workCond;
    pthread_cond_t doneCond;
    TaskEntry tasks[kTaskRing];
    uint32_t taskHead;
    uint32_t taskCount;
    uint32_t done[kTaskRing];
    uint32_t doneHead;
    uint32_t doneCount;
    uint32_t shutdown;
    EngineThread* threads;
    uint32_t threadCount;
    TaskThreadArg* threadArgs;
    uint32_t nextTicket;
};

void* taskPoolWorker(void* threadArg);

// Test access: sets the next ticket a pool hands out.
void taskPoolTestSetNextTicket(TaskPool* pool, uint32_t next);

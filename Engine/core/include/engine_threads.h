// Engine core: threads, events, the worker pool, the band runner and the task
// pool.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_status.h"

// ---------------------------------------------------------------------------
// Threads, events, worker pool, band runner, task pool
// ---------------------------------------------------------------------------

// Auto-reset event: a flag guarded by a mutex and a condition variable.
struct EngineEvent;
// A new event (flag clear), or null when out of memory or the mutex or
// condition cannot be made. The context is ignored.
EngineEvent* eventCreate(memCtx ctx = nullptr);
// Destroys and frees the event: 0, or ENGINE_ERR_NULL_ARG for null.
[[nodiscard]] EngineStatus eventDestroy(memCtx ctx, EngineEvent* ev);
[[nodiscard]] EngineStatus eventDestroy(EngineEvent* ev);
// Timeout -1 blocks until the flag is set; any other timeout does not block.
// Either way the flag is then cleared. 0; ENGINE_ERR_FAILED when a mutex or
// condition call failed; ENGINE_ERR_NULL_ARG for null.
[[nodiscard]] EngineStatus eventWait(EngineEvent* ev, int32_t timeout);
// Sets the flag under the mutex and wakes one waiter.
[[nodiscard]] EngineStatus eventSignal(EngineEvent* ev);

// Plain threads. A handle is pointer-sized; 0 means no thread.
typedef uintptr_t EngineThread;
typedef void* (*EngineThreadFn)(void* arg);
// A joinable thread running fn(arg); 0 when fn is null or creation fails.
EngineThread threadStart(EngineThreadFn fn, void* arg);
// Waits for the thread to end and releases its handle; nothing for 0; returns 0.
[[nodiscard]] EngineStatus threadJoin(EngineThread thread);
[[nodiscard]] EngineStatus threadJoinAlias(EngineThread thread);

// Task function of the pools and the band runner.
typedef void (*EngineTaskFn)(void* arg);

// Pool of four worker threads that take task indices from a shared counter.
// One batch at a time; the calling thread waits (yielding) and runs no task.
struct WorkPool;
struct PoolLock;

// Allocates and starts a pool; 0 with *out the pool. On failure *out is null
// (nothing is left running): ENGINE_ERR_NO_MEMORY when memory is short,
// ENGINE_ERR_FAILED when an event or a thread cannot be made, ENGINE_ERR_NULL_ARG
// for a null out.
[[nodiscard]] EngineStatus workPoolCreate(memCtx ctx, WorkPool** out);
[[nodiscard]] EngineStatus workPoolCreateAlias(memCtx ctx, WorkPool** out);
// Starts the workers of a zeroed pool record and returns when all are idle.
// ENGINE_ERR_FAILED for a null pool or when an event or thread cannot be made,
// ENGINE_ERR_NO_MEMORY when the lock or slots cannot be allocated; on failure
// every worker already started is stopped and everything taken is released.
[[nodiscard]] EngineStatus workPoolStart(memCtx ctx, WorkPool* pool);
// Runs fn once on each of args[0..count-1] and returns when all have finished.
// Nothing for a null pool, a count below 1 or null args.
void workPoolRun(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count);
void workPoolRunAlias(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count);
// General form: stride 0 runs table[0] for every task, stride 1 runs table[i]
// for task i. A null entry skips its task and the worker that drew it takes no
// further task of the batch.
void workPoolRunTable(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count);
void workPoolRunEach(WorkPool* pool, const EngineTaskFn* table, void** args, int32_t count);
// Rows in bands: cuts [0, rows) into up to `bands` (at most kWorkPoolMaxBands)
// consecutive bands, every boundary but the last a multiple of `align` rows,
// and runs fn(ctx, band, r0, r1) for each, numbered from 0 in row order. The
// bands run on the pool, or one after another on the calling thread for a
// null pool; a single band always runs on the calling thread. Nothing for
// rows below 1 or a null fn.
constexpr int32_t kWorkPoolMaxBands = 16;
typedef void (*EngineRowsFn)(void* ctx, int32_t band, int32_t r0, int32_t r1);
void workPoolRunRows(WorkPool* pool, int32_t rows, int32_t bands, int32_t align, EngineRowsFn fn, void* ctx);
// Fills every slot, wakes every worker and waits until all are idle again
// (the run operations reset the task counter first).
void workPoolDispatch(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count);
// Stops and joins every worker, destroys the events and the lock, frees the
// slots; the record stays. Safe on a pool that was never started.
void workPoolDestroy(WorkPool* pool);
// workPoolDestroy, then frees the record; null does nothing.
void workPoolFree(WorkPool* pool);
void workPoolFreeAlias(WorkPool* pool);
// Always 4.
int32_t workPoolWorkerCount();

[[nodiscard]] EngineStatus poolLockCreate(memCtx ctx, PoolLock** out);
[[nodiscard]] EngineStatus poolLockDestroy(PoolLock* lock);
[[nodiscard]] EngineStatus poolLockAcquire(PoolLock* lock);
[[nodiscard]] EngineStatus poolLockRelease(PoolLock* lock);

// Ticketed pool of 1 to 4 threads with rings of 32 queued tasks and 32
// finished tickets.
struct TaskPool;
// n threads for n in 1..4, otherwise 4; null when memory or a thread cannot
// be had, with nothing left running.
TaskPool* taskPoolCreate(memCtx ctx, uint32_t n);
// Queues fn(arg) and wakes the workers; returns the ticket (0..2,147,483,646,
// then 0 again), ENGINE_ERR_QUEUE_FULL with 32 tasks queued, ENGINE_ERR_FAILED
// for a null pool.
int32_t taskPoolSubmit(TaskPool* pool, EngineTaskFn fn, void* arg);
// Blocks until the ticket is among the finished ones and removes it; 0, or
// ENGINE_ERR_FAILED for a null pool.
[[nodiscard]] EngineStatus taskPoolWait(TaskPool* pool, uint32_t ticket);
// Shuts the pool down (queued tasks are dropped), joins its threads and frees
// it. 0; ENGINE_ERR_INVALID_STATE when already shutting down; ENGINE_ERR_FAILED for null.
[[nodiscard]] EngineStatus taskPoolDestroy(TaskPool* pool);
uint32_t taskPoolThreadCount(const TaskPool* pool);

// Band runner: callers cut their work into parallelBandCount() bands; the jobs
// run in order on the calling thread. The handle holds nothing.
typedef void* BandRunner;
[[nodiscard]] EngineStatus parallelInit(memCtx ctx, BandRunner* runner);
void parallelRelease(BandRunner runner);
int32_t parallelBandCount();
void parallelRunBands(BandRunner runner, EngineTaskFn job, void** jobs, int32_t count);

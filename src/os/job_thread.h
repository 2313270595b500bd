#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs jobs one at a time, in the order sent, and
// hands their results back to the sender's thread: each result is queued,
// `wake` is called on the worker, and the sender runs Deliver soon after.
// With a period, `idle` also runs on the worker about that often, between
// jobs, however busy it is.
class TJobThread {
public:
    // `name` names the thread for the system's tools (top -H, a debugger).
    TJobThread(const char* name, std::function<void()> wake, std::chrono::milliseconds period = {},
               std::function<void()> idle = {});
    TJobThread(const TJobThread&) = delete;
    TJobThread& operator=(const TJobThread&) = delete;
    // Finishes the jobs already sent, then ends the thread.
    ~TJobThread();

    void Send(std::function<void()> job);
    // The same for a job that may wait: the thread is not woken for it, and
    // runs it with the next job sent, at its next idle time or when awaited.
    void Post(std::function<void()> job);
    // From a job: a result for the sender's thread.
    void Reply(std::function<void()> result);
    // Blocks until every job sent so far has run.
    void AwaitIdle();
    // On the sender's thread: runs the results that have come back, in order;
    // false when there were none.
    bool Deliver();

private:
    void Run();

    const char* Name;
    std::function<void()> Wake;
    std::chrono::milliseconds Period;
    std::function<void()> Idle;

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::function<void()>> Jobs;
    std::deque<std::function<void()>> Results;
    bool Busy = false;
    bool Ending = false;
    std::thread Worker;  // last, so that it starts with everything above ready
};

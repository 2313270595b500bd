/*
 * Runs queued jobs on one worker thread and queues their results for another thread to collect.
 * Lock guards both queues, Busy and Ending; Changed tells the worker of new work and AwaitIdle of
 * finished work. Jobs, Idle, Wake and results run with Lock released, so they may call Send, Post
 * or Reply themselves.
 */
#include "job_thread.h"

#include "thread_name.h"

#include <utility>

TJobThread::TJobThread(const char* name, std::function<void()> wake, std::chrono::milliseconds period,
                       std::function<void()> idle)
    : Name(name), Wake(std::move(wake)), Period(period), Idle(std::move(idle)), Worker([this] { Run(); })
{
}

TJobThread::~TJobThread()
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // Set under Lock, so the worker cannot miss it between testing its condition and going to
        // sleep.
        Ending = true;
    }
    Changed.notify_all();
    Worker.join();
}

void TJobThread::Send(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Jobs.push_back(std::move(job));
    }
    Changed.notify_all();
}

void TJobThread::Post(std::function<void()> job)
{
    const std::lock_guard<std::mutex> guard(Lock);
    Jobs.push_back(std::move(job));
}

void TJobThread::Reply(std::function<void()> result)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Results.push_back(std::move(result));
    }
    Wake();
}

void TJobThread::AwaitIdle()
{
    Changed.notify_all();  // jobs posted run now
    std::unique_lock<std::mutex> guard(Lock);
    // Busy covers the job already taken off the queue. Called from a job, this would wait forever,
    // since that job keeps Busy set.
    Changed.wait(guard, [this] { return Jobs.empty() && !Busy; });
}

bool TJobThread::Deliver()
{
    for (bool delivered = false;; delivered = true) {
        std::function<void()> result;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            if (Results.empty())
                return delivered;
            result = std::move(Results.front());
            Results.pop_front();
        }
        result();
    }
}

void TJobThread::Run()
{
    NameThisThread(Name);
    using Clock = std::chrono::steady_clock;
    const bool polled = Period.count() > 0 && Idle;
    Clock::time_point nextIdle = Clock::now() + Period;
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        const auto ready = [this] { return !Jobs.empty() || Ending; };
        if (polled)
            Changed.wait_until(guard, nextIdle, ready);
        else
            Changed.wait(guard, ready);
        // Ending counts only once the queue is empty, so posted jobs run too before the thread
        // ends.
        if (Jobs.empty() && Ending)
            return;
        std::function<void()> job;
        if (!Jobs.empty()) {
            job = std::move(Jobs.front());
            Jobs.pop_front();
        }
        Busy = true;
        guard.unlock();
        // Empty when the wait timed out with nothing queued.
        if (job)
            job();
        // Tested after jobs as well, so a steady stream of them cannot starve Idle. The period
        // counts from the end of Idle: with 100 ms and an Idle of 30 ms, calls start at least 130
        // ms apart.
        if (polled && Clock::now() >= nextIdle) {
            Idle();
            nextIdle = Clock::now() + Period;
        }
        guard.lock();
        Busy = false;
        Changed.notify_all();
    }
}

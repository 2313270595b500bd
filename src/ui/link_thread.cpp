/*
 * Runs the work on Link on one worker thread. The public calls wrap their work in jobs that Send
 * queues, and Run takes them in order, one at a time. A job hands its outcome to Reply, which
 * queues it and calls Wake on the worker thread; the caller's callback runs later, on the thread
 * that calls Deliver. Lock guards both queues and the Busy and Ending flags, and Changed announces
 * new jobs as well as finished ones.
 */
#include "link_thread.h"

#include <exception>
#include <utility>

TLinkThread::TLinkThread(TSerialServices& services, std::function<void()> wake)
    : Link(services), Wake(std::move(wake)), Worker([this] { Run(); })
{
}

TLinkThread::~TLinkThread()
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Ending = true;
    }
    Changed.notify_all();
    Worker.join();
}

void TLinkThread::Calibrate()
{
    Send([this] { Link.CalibrateWait(); });
}

void TLinkThread::Start(const std::string& portName, std::function<void(const TStartResult&)> done)
{
    Send([this, portName, done = std::move(done)] {
        TStartResult result;
        // An exception that left the job would end the program, so its text travels back in the
        // result.
        try {
            result.Started = Link.InitSensor(portName);
        } catch (const std::exception& error) {
            result.Error = error.what();
        }
        if (!result.Started) {
            result.Failure = Link.Failure();
            Link.ClosePort();
        }
        Reply([done, result] { done(result); });
    });
}

void TLinkThread::Read(std::function<void(const TReadResult&)> done)
{
    Send([this, done = std::move(done)] {
        TReadResult result;
        result.Reading = Link.ReadSensor(result.Sample);
        if (result.Reading != TReading::Sample)
            result.Failure = Link.Failure();
        if (result.Reading == TReading::PortLost)
            Link.ClosePort();
        Reply([done, result] { done(result); });
    });
}

void TLinkThread::Check(const std::string& portName, std::function<TPortFacts(const std::string&)> describe,
                        std::shared_ptr<const std::atomic<bool>> wanted,
                        std::function<void(const TCheckReport&)> done)
{
    Send([this, portName, describe = std::move(describe), wanted = std::move(wanted), done = std::move(done)] {
        const TCheckReport report =
            CheckBoard(Link, portName, describe(portName), [&wanted] { return wanted->load(); });
        Reply([done, report] { done(report); });
    });
}

void TLinkThread::Close()
{
    Send([this] { Link.ClosePort(); });
}

void TLinkThread::AwaitIdle()
{
    // Busy is needed beside the queue: Run removes a job before running it, so an empty queue can
    // still mean work under way. Results may still be waiting for Deliver afterwards.
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [this] { return Jobs.empty() && !Busy; });
}

void TLinkThread::Deliver()
{
    for (;;) {
        std::function<void()> result;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            if (Results.empty())
                return;
            result = std::move(Results.front());
            Results.pop_front();
        }
        // Called with the lock released, so a callback may queue another job, which takes the same
        // lock.
        result();
    }
}

void TLinkThread::Send(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Jobs.push_back(std::move(job));
    }
    Changed.notify_all();
}

void TLinkThread::Reply(std::function<void()> result)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Results.push_back(std::move(result));
    }
    Wake();
}

void TLinkThread::Run()
{
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Changed.wait(guard, [this] { return !Jobs.empty() || Ending; });
        // Ending alone does not stop the loop: jobs queued before it are still run, and the
        // destructor's join waits for them.
        if (Jobs.empty())
            return;
        std::function<void()> job = std::move(Jobs.front());
        Jobs.pop_front();
        Busy = true;
        // The job must run unlocked, since Reply takes this same lock from inside it.
        guard.unlock();
        job();
        guard.lock();
        Busy = false;
        Changed.notify_all();
    }
}

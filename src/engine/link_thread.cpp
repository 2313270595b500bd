/*
 * Sends each operation on the link to Jobs as a job of its own, so this code touches the link
 * nowhere else once it is built. Start, Read and Check hand their result to the caller's callback
 * through Jobs.Reply. The reply holds copies, since the job's own variables may be gone when it
 * runs.
 */
#include "link_thread.h"

#include <exception>
#include <utility>

TLinkThread::TLinkThread(TSerialServices& services, std::function<void()> wake)
    : Link(services), Jobs("thermometer-bus", std::move(wake))
{
}

void TLinkThread::Calibrate()
{
    Jobs.Send([this] { Link.CalibrateWait(); });
}

void TLinkThread::Start(const std::string& portName, std::function<void(const TStartResult&)> done)
{
    Jobs.Send([this, portName, done = std::move(done)] {
        TStartResult result;
        try {
            result.Started = Link.InitSensor(portName);
        } catch (const std::exception& error) {
            // An exception becomes text in the result, so the callback still gets an answer.
            result.Error = error.what();
        }
        if (!result.Started) {
            // Copied before the port is closed, so the result holds the failure as the start left
            // it.
            result.Failure = Link.Failure();
            Link.ClosePort();
        }
        Jobs.Reply([done, result] { done(result); });
    });
}

void TLinkThread::Read(std::function<void(const TReadResult&)> done, std::function<void()> before)
{
    Jobs.Send([this, done = std::move(done), before = std::move(before)] {
        if (before)
            before();
        TReadResult result;
        result.Reading = Link.ReadSensor(result.Sample);
        if (result.Reading != TReading::Sample)
            result.Failure = Link.Failure();
        if (result.Reading == TReading::PortLost)
            Link.ClosePort();
        Jobs.Reply([done, result] { done(result); });
    });
}

void TLinkThread::Check(const std::string& portName, std::function<TPortFacts(const std::string&)> describe,
                        std::shared_ptr<const std::atomic<bool>> wanted,
                        std::function<void(const TCheckReport&)> done)
{
    Jobs.Send([this, portName, describe = std::move(describe), wanted = std::move(wanted), done = std::move(done)] {
        // The shared atomic flag can be cleared from another thread while the check runs, and the
        // job's share keeps it alive.
        const TCheckReport report =
            CheckBoard(Link, portName, describe(portName), [&wanted] { return wanted->load(); });
        Jobs.Reply([done, report] { done(report); });
    });
}

void TLinkThread::Close()
{
    Jobs.Send([this] { Link.ClosePort(); });
}

void TLinkThread::AwaitIdle()
{
    Jobs.AwaitIdle();
}

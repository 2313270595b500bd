/*
 * Turns each request into a job for the link's thread and sends its result back as a second job
 * for the sender's thread. Jobs run one at a time in the order sent, so the link and the round
 * need no lock, and a Close sent after a Start or a Read takes effect after it. Exceptions from
 * starting or searching are caught inside the job and come back as text in the result.
 */
#include "link_thread.h"

#include <algorithm>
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

void TLinkThread::Start(const std::string& portName, std::vector<TSensorRound::TInput> inputs,
                        std::function<void(const TStartResult&)> done)
{
    // The job runs after this call has returned, so it holds everything by value; a reference to
    // an argument would dangle.
    Jobs.Send([this, portName, inputs = std::move(inputs), done = std::move(done)] {
        TStartResult result;
        // Replaced before the port is tried, so each later Read uses these inputs, in this order.
        Round = TSensorRound(inputs);
        try {
            result.Started = Round.Start(Link, portName);
            result.Needed = Round.Estimate();
        } catch (const std::exception& error) {
            result.Error = error.what();
        }
        if (!result.Started) {
            // Taken before ClosePort, so that closing cannot disturb the reason reported.
            result.Failure = Link.Failure();
            Link.ClosePort();
        }
        Jobs.Reply([done, result] { done(result); });
    });
}

void TLinkThread::Read(std::function<void(const TTickResult&)> done, std::function<void()> before)
{
    Jobs.Send([this, done = std::move(done), before = std::move(before)] {
        // Runs ahead of the clock's start, so its time does not count in Took, which the engine
        // sets its pace by.
        if (before)
            before();
        TTickResult result;
        const TLinkClock::time_point start = TLinkClock::now();
        result.Sensors = Round.ReadAll(Link);
        result.Took = std::chrono::duration_cast<std::chrono::microseconds>(TLinkClock::now() - start);
        // One sensor that reports the port lost is enough: all of them share the one port.
        if (std::any_of(result.Sensors.begin(), result.Sensors.end(),
                        [](const TReadResult& sensor) { return sensor.Reading == TReading::PortLost; }))
            Link.ClosePort();
        Jobs.Reply([done, result = std::move(result)] { done(result); });
    });
}

void TLinkThread::FindConverters(const std::string& portName,
                                 std::function<void(const std::vector<TFoundConverter>&, const TLinkFailure&)> done)
{
    Jobs.Send([this, portName, done = std::move(done)] {
        std::vector<TFoundConverter> found;
        TLinkFailure failure;
        try {
            // The echo is checked only on a port that opened, and the addresses are asked only
            // when the echo is right; otherwise `found` stays empty and the failure tells why.
            if (Link.OpenPort(portName) && Link.CheckEcho()) {
                for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address) {
                    if (Link.ConverterAnswers(address))
                        found.push_back({address, TSensorId::Channels});
                }
            }
            failure = Link.Failure();
        } catch (const std::exception& error) {
            failure.Reason = error.what();
        }
        // Outside the try, so the port is closed after an exception too.
        Link.ClosePort();
        Jobs.Reply([done, found, failure] { done(found, failure); });
    });
}

void TLinkThread::Check(const std::string& portName, std::function<TPortFacts(const std::string&)> describe,
                        std::shared_ptr<const std::atomic<bool>> wanted,
                        std::function<void(const TCheckReport&)> done)
{
    Jobs.Send([this, portName, describe = std::move(describe), wanted = std::move(wanted), done = std::move(done)] {
        // `describe` runs here, on the link's thread, so it must not touch what belongs to the
        // sender's. The shared pointer keeps the flag alive even if the sender lets go of it
        // during the check.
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
    // The results of those requests are not run by this: they still wait for Deliver.
    Jobs.AwaitIdle();
}

#pragma once

#include "check/board_check.h"
#include "link/sensor_link.h"
#include "sensor/sensor_round.h"
#include "os/job_thread.h"
#include "os/port_facts.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one thread that drives the bus. It owns the link: the engine (and the
// window, for the board check) sends it requests, which run one at a time in
// the order sent, and each result comes back to the sender's thread as a call
// of the function given with the request. A bus transaction on a USB-serial
// adapter takes a good part of a second; here it never holds up the window,
// the store or the network.
class TLinkThread {
public:
    struct TStartResult {
        bool Started = false;
        std::string Error;  // a request that could not be made at all (no port name)
        TLinkFailure Failure;
        // What a tick of every sensor is estimated to take on this port.
        std::chrono::microseconds Needed{};
    };
    using TReadResult = TSensorRound::TResult;
    // One tick: a result for every sensor, in the order they were given at
    // the start, and how long the tick took on the bus.
    struct TTickResult {
        std::vector<TReadResult> Sensors;
        std::chrono::microseconds Took{};
    };
    // A converter that answers on the bus.
    struct TFoundConverter {
        std::int32_t Address = 0x68;
        int Channels = 4;  // the family's most: which are wired the person knows
    };

    // `wake` is called on the link's thread whenever results are waiting; it
    // must have Deliver called soon on the sender's thread.
    TLinkThread(TSerialServices& services, std::function<void()> wake);
    TLinkThread(const TLinkThread&) = delete;
    TLinkThread& operator=(const TLinkThread&) = delete;
    // The thread finishes the requests already sent, then ends. The port is
    // left as it is: the engine closes it.

    // Requests, from the sender's thread.
    void Calibrate();
    // Opens the port and sets the converters of `inputs` up, each for its
    // first channel; a port that fails to start is closed before the result
    // comes back. The inputs hold until the next start.
    void Start(const std::string& portName, std::vector<TSensorRound::TInput> inputs,
               std::function<void(const TStartResult&)> done);
    // One reading of every input, after `before` (when given) has run on the
    // link's thread; a lost port is closed before the result comes back.
    void Read(std::function<void(const TTickResult&)> done, std::function<void()> before = {});
    // Opens the port, asks every address of the family whether a converter
    // answers, and closes the port again; none found on a port that does
    // not open or has no board (told as the failure).
    void FindConverters(const std::string& portName,
                        std::function<void(const std::vector<TFoundConverter>&, const TLinkFailure&)> done);
    // Checks the port step by step, with what `describe` says of it, and
    // closes it again; the check of a slow adapter takes seconds, and ends
    // after the step or reading in hand once `wanted` turns false.
    void Check(const std::string& portName, std::function<TPortFacts(const std::string&)> describe,
               std::shared_ptr<const std::atomic<bool>> wanted, std::function<void(const TCheckReport&)> done);
    // Closes the port once the request under way has finished.
    void Close();
    // Blocks until every request sent so far has run: at most the one under
    // way and those queued behind it.
    void AwaitIdle();

    // On the sender's thread: runs the results that have come back, in order.
    void Deliver() { Jobs.Deliver(); }

private:
    TSensorLink Link;  // only the link's thread touches it, and the round
    TSensorRound Round{{}};
    TJobThread Jobs;   // last: it ends before the link goes
};

#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <utility>

#include <gtest/gtest.h>

// The converter is asked for its sample in the middle of a read transaction;
// here the first reading waits there until the test lets it go on.
class THeldReading {
public:
    std::int16_t operator()()
    {
        if (std::exchange(Held, true))
            return 8000;
        Reached.set_value();
        // Bounded, so that a window that blocks on the bus fails the test
        // instead of hanging it.
        Release.get_future().wait_for(std::chrono::seconds(10));
        return 8000;
    }
    void AwaitReached() { ASSERT_EQ(Reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready); }
    void Let() { Release.set_value(); }

private:
    bool Held = false;  // only the link's thread looks at it
    std::promise<void> Reached;
    std::promise<void> Release;
};

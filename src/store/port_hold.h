#pragma once

#include <QLockFile>

#include <memory>
#include <optional>
#include <string>

// A recording's hold on a port, beside its store: a lock file per port
// (QLockFile, on every system), taken when a run begins and let go when it
// ends. The system lets it go with a program that is killed: a lock whose
// program is gone is taken over. So whether a port is recorded now does not
// hang on what the recording has committed yet, nor on the clocks.
class TPortHold {
public:
    // Takes the hold; a hold another program has, or a folder it cannot be
    // made in, leaves it not taken.
    TPortHold(const std::string& storePath, const std::string& port);
    bool Taken() const { return Lock->isLocked(); }
    // Tries again to take a hold not taken: a program asking whether the
    // port is held has it for a moment.
    void Retake();

private:
    std::unique_ptr<QLockFile> Lock;
};

// The lock file of a port's hold.
std::string PortHoldPath(const std::string& storePath, const std::string& port);
// Whether a program holds the port now; none when that cannot be told (the
// folder cannot be written). Programs asking take turns (a lock of their
// own), so that none takes another's asking for a hold.
std::optional<bool> PortHeld(const std::string& storePath, const std::string& port);

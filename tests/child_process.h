#pragma once

// A child process for tests that also run under ThreadSanitizer, started
// with posix_spawn: after a QProcess has started a child, the checker no
// longer sees the starting thread take its locks, and reports races that
// are none.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class TChildProcess {
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess() { Kill(); }

    // Starts `arguments` (the program looked up in PATH) in `folder`; its
    // standard output comes to ReadLine when `capture`, else it and standard
    // error go nowhere.
    bool Start(const std::vector<std::string>& arguments, const std::string& folder = {}, bool capture = false)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int out[2] = {-1, -1};
        if (capture && pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (capture)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const bool started = posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (capture) {
            close(out[1]);
            Output = out[0];
        }
        if (!started)
            Pid = -1;
        return started;
    }
    pid_t Id() const { return Pid; }
    void Signal(int signal) const
    {
        if (Pid > 0)
            kill(Pid, signal);
    }
    // Its exit status, or -1 when it ran past `ms` (then it is killed).
    int Wait(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Pid > 0) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
        return -1;
    }
    void Kill()
    {
        if (Pid > 0) {
            kill(Pid, SIGCONT);
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
            Pid = -1;
        }
        if (Output >= 0) {
            close(Output);
            Output = -1;
        }
    }
    // The next whole line of its output (without the newline), waiting up
    // to `ms` for it; false when none came.
    bool ReadLine(std::string& line, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::size_t end = Buffer.find('\n');
            if (end != std::string::npos) {
                line = Buffer.substr(0, end);
                Buffer.erase(0, end + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (Output < 0 || left.count() <= 0)
                return false;
            pollfd ready{Output, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[4096];
            const ssize_t got = read(Output, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            Buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    pid_t Pid = -1;
    int Output = -1;
    std::string Buffer;
};

// Gives a Windows test under Wine a COM port of its own: makes a
// pseudo-terminal, links $WINEPREFIX/dosdevices/<name> to it, runs the
// command, and removes the link again.
// Usage: pty_com_link NAME COMMAND [ARG ...]
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* prefix = std::getenv("WINEPREFIX");
    if (argc < 3 || prefix == nullptr) {
        std::fprintf(stderr, "usage: WINEPREFIX=... pty_com_link NAME COMMAND [ARG ...]\n");
        return 2;
    }
    int master = -1;
    int slave = -1;
    char device[256] = {};
    if (openpty(&master, &slave, device, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 2;
    }
    close(slave);
    const std::string link = std::string(prefix) + "/dosdevices/" + argv[1];
    unlink(link.c_str());
    if (symlink(device, link.c_str()) != 0) {
        std::perror(link.c_str());
        return 2;
    }
    setenv("THERMO_TEST_PTY", device, 1);

    const pid_t child = fork();
    if (child == 0) {
        close(master);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    unlink(link.c_str());
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

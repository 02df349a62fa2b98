/*
 * Runs Xvfb on whatever display number it picks and learns that number through a pipe. `start`
 * spawns it with the pipe's write end as descriptor 3 and reads one line from the read end to
 * build ":N". The destructor stops the server, politely first.
 */
#include "XvfbDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::testing {

// SIGTERM, then up to 100 checks 20 ms apart (about 2 s), then SIGKILL and a blocking reap.
XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

std::string XvfbDisplay::start(int width, int height)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    // Xvfb picks a free display itself and writes its number to the descriptor named by -displayfd.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, but the copy made on descriptor 3 is not, so only that
    // copy reaches Xvfb.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* arguments[] = {"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                               screen.c_str(), "-nolisten",  "tcp", "-noreset", nullptr};
    const int spawned =
        ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        m_pid = -1;
        // `posix_spawnp` returns the error number rather than setting errno.
        return std::string("Xvfb did not start: ") + std::strerror(spawned);
    }
    std::string number;
    pollfd waiting{pipeEnds[0], POLLIN, 0};
    // Reads until a newline arrives, EOF or an error occurs, or 10 s pass with nothing new.
    while (number.find('\n') == std::string::npos && ::poll(&waiting, 1, 10'000) > 0) {
        char buffer[16];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    if (number.find('\n') == std::string::npos)
        return "Xvfb did not say which display it took";
    // "1\n" becomes ":1".
    m_name = ":" + number.substr(0, number.find('\n'));
    return {};
}

} // namespace velmora::testing

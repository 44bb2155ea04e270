// A write that a full disk refuses, made without filling a disk: the output
// runs in a child process whose files may grow to a few bytes only. The
// write past the limit fails (EFBIG; SIGXFSZ is ignored there), and the
// test process keeps its own limit.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mvd::test {

// Runs `output` in a child whose files may grow to `limit` bytes; what it
// returned (say, the messages it showed). The test fails when the child
// did not end by itself.
inline std::string InChildUnderFileSizeLimit(rlim_t limit, const std::function<std::string()>& output)
{
    int ends[2] = { -1, -1 };
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const std::string text = output();
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return text;
}

} // namespace mvd::test

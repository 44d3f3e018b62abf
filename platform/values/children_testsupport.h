#pragma once
// Two-process tests: runs a function in a child process, and waits for every forked child and
// expects each to have exited with status 0.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace xq::testkit {

inline void expectChildrenSucceed(const std::vector<pid_t>& children) {
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << ": status " << status;
    }
}

// Runs f in a child process and returns its result (0..255): 255 when it threw, 254 when the child
// did not end by itself.
inline int inChild(const std::function<int()>& f) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 255;
        try {
            rc = f();
        } catch (...) {
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

}  // namespace xq::testkit

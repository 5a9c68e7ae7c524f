// What /proc says about running processes, for tests that must see a browser's processes gone, and a
// way to wait for a condition on them with a deadline.
#pragma once

#include "uCliSystemFile.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace proclist {

inline std::vector<pid_t> Pids() {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            pids.push_back(static_cast<pid_t>(std::atol(name.c_str())));
    }
    return pids;
}

// Empty for a process that has ended, also while it is read.
inline std::string ReadProcFile(pid_t pid, const char* file) {
    return ReadSystemFile("/proc/" + std::to_string(pid) + "/" + file);
}

// The state letter and process group of a process; false when it is gone.
inline bool StateAndGroup(pid_t pid, char& state, long& group) {
    const std::string stat = ReadProcFile(pid, "stat");
    const auto close = stat.rfind(')');
    long parent = 0;
    return close != std::string::npos &&
           std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &group) == 3;
}

// The processes of the group that are alive (zombies only wait to be collected and are left out).
inline std::vector<pid_t> GroupMembers(pid_t group) {
    std::vector<pid_t> members;
    for (const pid_t pid : Pids()) {
        char state = 0;
        long pgrp = 0;
        if (StateAndGroup(pid, state, pgrp) && pgrp == group && state != 'Z' && state != 'X')
            members.push_back(pid);
    }
    return members;
}

// The processes other than this one whose command line holds the text.
inline std::vector<pid_t> ProcessesNaming(const std::string& text) {
    std::vector<pid_t> found;
    for (const pid_t pid : Pids()) {
        if (pid == ::getpid())
            continue;
        if (ReadProcFile(pid, "cmdline").find(text) != std::string::npos)
            found.push_back(pid);
    }
    return found;
}

// Checks the condition until it holds or the deadline passes, looking again every 20 ms.
template <typename Condition> bool WaitUntil(int msecs, Condition condition) {
    const QDeadlineTimer deadline(msecs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

} // namespace proclist

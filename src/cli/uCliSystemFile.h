// Reading the files the kernel makes up as they are read (/proc), for the browser session's look at
// running processes.
#pragma once

#include <cstddef>
#include <string>

// The whole file, at most maxBytes of it; empty when it cannot be opened or a read fails. A process's
// /proc files open while it runs and fail to read once it has ended, which happens whenever a process
// ends while its files are read: that answers empty, as for a process already gone, and never throws.
std::string ReadSystemFile(const std::string& path, std::size_t maxBytes = 1 << 20);

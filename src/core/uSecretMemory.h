// Keeping secrets out of reach of other processes and of core files: memory wiped in a way the
// compiler cannot leave out, and a process that writes no core file and whose memory other processes
// of the same user cannot read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Zeroes `size` bytes at `data`. Unlike a plain memset before a free, the stores are never dropped as dead.
void WipeBytes(void* data, std::size_t size);

// Zeroes the string's whole buffer (up to its capacity, the small-string buffer of a short text
// included) and empties it; the buffer itself stays with the string.
void WipeString(std::string& text);

// Sets a secret to a new value, wiping the old one first: a longer value would otherwise free the old
// buffer with the old secret still in it. `value` must not lie inside `secret`.
void ReplaceSecret(std::string& secret, std::string_view value);

// Closes the process to core files and to the reading of its memory by other processes (ptrace,
// /proc/PID/mem): the core-file limit becomes 0 (soft and hard) and the process is marked not
// dumpable. Called first thing by each program. True when both took effect.
bool ProtectProcessMemory();

// For tests: when set, called with each site record's memory after it was wiped and before it is
// freed. nullptr removes the observer.
using ReleasedRecordObserver = void (*)(const void* data, std::size_t size);
void SetReleasedRecordObserver(ReleasedRecordObserver observer);
// Wipes a released record's memory and shows it to the observer; the caller then frees it.
void WipeReleasedRecord(void* data, std::size_t size);

// Wipes a secret string when the scope ends, whichever way it ends.
class WipeOnScopeExit {
public:
    explicit WipeOnScopeExit(std::string& secret) : secret_(secret) {}
    ~WipeOnScopeExit() { WipeString(secret_); }
    WipeOnScopeExit(const WipeOnScopeExit&) = delete;
    WipeOnScopeExit& operator=(const WipeOnScopeExit&) = delete;

private:
    std::string& secret_;
};

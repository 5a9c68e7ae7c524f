/*
 * Wipes secret bytes and strings with explicit_bzero and replaces a secret's value only after
 * wiping the old one. It also closes the process to core files and to dumping. A single file-scope
 * function pointer lets tests look at each released record's memory after it has been wiped.
 */
#include "uSecretMemory.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

ReleasedRecordObserver releasedRecordObserver = nullptr;

} // namespace

void WipeBytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0)
        ::explicit_bzero(data, size);
}

void WipeString(std::string& text) {
    // Growing to the capacity never moves the buffer, and makes every byte of it part of the text.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
}

void ReplaceSecret(std::string& secret, std::string_view value) {
    WipeString(secret);
    secret.assign(value);
}

bool ProtectProcessMemory() {
    const rlimit noCore{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    // Both calls always run, even when the first one fails, so a failed core limit still leaves
    // the process undumpable.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

void SetReleasedRecordObserver(ReleasedRecordObserver observer) {
    releasedRecordObserver = observer;
}

void WipeReleasedRecord(void* data, std::size_t size) {
    WipeBytes(data, size);
    if (releasedRecordObserver != nullptr)
        releasedRecordObserver(data, size);
}

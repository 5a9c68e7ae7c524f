// Reading passwords: typed without echo at a terminal, or one line each from standard input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "uCliContext.h"

// Reads the next secret as UTF-8. At a terminal the prompt goes to the error stream and the terminal's
// echo is off while the line is typed; otherwise the next line of the input is taken. The line end
// ("\n" or "\r\n") is not part of the secret. nullopt when the input has ended.
std::optional<std::string> ReadSecretLine(CliContext& ctx, std::string_view prompt);

// Reads the next secret and converts it to the code page, at most `maxBytes` long (0: no limit). On
// failure writes a message naming `what` and answers nullopt.
std::optional<std::string> ReadSecret(CliContext& ctx, std::string_view prompt, std::string_view what,
                                      std::size_t maxBytes = 0);

// Makes standard input read through a buffer of this unit's own, which WipeInputBuffer can wipe: the
// secrets read pass through it. Called before anything is read from standard input.
void UseWipeableInputBuffer();
// Zeroes standard input's buffer; called when the program ends.
void WipeInputBuffer();

// Wipes a secret that was read, when the scope ends, whichever way it ends.
class SecretWipe {
public:
    explicit SecretWipe(std::optional<std::string>& secret) : secret_(secret) {}
    ~SecretWipe();
    SecretWipe(const SecretWipe&) = delete;
    SecretWipe& operator=(const SecretWipe&) = delete;

private:
    std::optional<std::string>& secret_;
};

#include "uCliSecret.h"

#include <csignal>
#include <cstdio>
#include <istream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

#include "uCliText.h"
#include "uSecretMemory.h"

namespace {

constexpr std::size_t LineReserve = 1024;
constexpr std::size_t InputBufferSize = 4096;
// Standard input's buffer: every typed or piped secret passes through it.
char InputBuffer[InputBufferSize];

// The terminal settings to put back when a signal ends the program while echo is off.
int gEchoFd = -1;
termios gSavedTerminal{};

extern "C" void RestoreEchoAndReraise(int sig) {
    if (gEchoFd >= 0)
        tcsetattr(gEchoFd, TCSANOW, &gSavedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Switches the terminal's echo off for its lifetime; does nothing when `fd` is not a terminal.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (fd < 0 || !isatty(fd) || tcgetattr(fd, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        gSavedTerminal = saved_;
        gEchoFd = fd;
        oldInt_ = std::signal(SIGINT, RestoreEchoAndReraise);
        oldTerm_ = std::signal(SIGTERM, RestoreEchoAndReraise);
        oldHup_ = std::signal(SIGHUP, RestoreEchoAndReraise);
        if (tcsetattr(fd, TCSAFLUSH, &quiet) == 0)
            fd_ = fd;
    }
    ~EchoOff() {
        if (fd_ >= 0)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        if (gEchoFd >= 0) {
            std::signal(SIGINT, oldInt_);
            std::signal(SIGTERM, oldTerm_);
            std::signal(SIGHUP, oldHup_);
            gEchoFd = -1;
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_ = -1;
    termios saved_{};
    void (*oldInt_)(int) = SIG_DFL;
    void (*oldTerm_)(int) = SIG_DFL;
    void (*oldHup_)(int) = SIG_DFL;
};

} // namespace

std::optional<std::string> ReadSecretLine(CliContext& ctx, std::string_view prompt) {
    std::string line;
    // Room for any password typed in practice, so that the line is not moved while it grows, leaving
    // its beginning behind in freed memory.
    line.reserve(LineReserve);
    bool got = false;
    if (ctx.interactive) {
        ctx.err << prompt << std::flush;
        {
            EchoOff echoOff(ctx.terminalFd);
            got = static_cast<bool>(std::getline(ctx.in, line));
        }
        ctx.err << '\n' << std::flush; // the typed line end was not echoed
    } else {
        got = static_cast<bool>(std::getline(ctx.in, line));
    }
    if (!got) {
        WipeString(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> ReadSecret(CliContext& ctx, std::string_view prompt, std::string_view what,
                                      std::size_t maxBytes) {
    std::optional<std::string> line = ReadSecretLine(ctx, prompt);
    if (!line) {
        Fail(ctx, ExitFailure,
             (ctx.interactive ? "no input for " : "standard input has no line for ") + std::string(what));
        return std::nullopt;
    }
    std::optional<std::string> secret = ToCodePage(ctx, what, *line, maxBytes);
    WipeString(*line);
    return secret;
}

void UseWipeableInputBuffer() {
    std::setvbuf(stdin, InputBuffer, _IOFBF, sizeof InputBuffer);
}

void WipeInputBuffer() {
    WipeBytes(InputBuffer, sizeof InputBuffer);
}

SecretWipe::~SecretWipe() {
    if (secret_)
        WipeString(*secret_);
}

#include "uBridgeRelay.h"

#include "uBridgeWire.h"
#include "uSecretMemory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace bridge {

namespace {

constexpr std::size_t HeaderBytes = 4;

// How a side writes its length prefix: native messaging uses the machine's byte order, the program's
// socket little-endian.
enum class ByteOrder { Native, Little };

std::uint32_t DecodeHeader(const char* bytes, ByteOrder order) {
    if (order == ByteOrder::Little)
        return DecodeLength(bytes);
    std::uint32_t length = 0;
    std::memcpy(&length, bytes, sizeof length);
    return length;
}

void EncodeHeader(std::uint32_t length, char* bytes, ByteOrder order) {
    if (order == ByteOrder::Little) {
        const std::array<char, 4> encoded = EncodeLength(length);
        std::memcpy(bytes, encoded.data(), encoded.size());
    } else {
        std::memcpy(bytes, &length, sizeof length);
    }
}

void Say(const std::string& line) {
    std::cerr << "vorkey-bridge: " << line << '\n';
}

// Writes all the bytes to a descriptor in blocking mode.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// One direction of the relay: a message read from one side, checked, and written to the other with
// the other side's length prefix. It holds one message at most, and wipes it when done with it.
class Leg {
public:
    Leg(ByteOrder in, ByteOrder out) : in_(in), out_(out) {}
    ~Leg() { Release(); }
    Leg(const Leg&) = delete;
    Leg& operator=(const Leg&) = delete;

    enum class Step {
        Progress,   // more to come
        Complete,   // a whole message was read, or the one in hand was written
        EndOfInput, // the side closed between messages
        EndInside,  // the side closed inside a message
        BadLength,  // a length of 0 or over MaxMessageBytes (its body is not read)
        Failed,     // the side failed (errno tells)
    };

    bool Writing() const { return writing_; }
    // The length the last header named (for messages about it).
    std::uint32_t Length() const { return length_; }
    std::string_view Body() const {
        return frame_.size() > HeaderBytes ? std::string_view(frame_.data() + HeaderBytes, frame_.size() - HeaderBytes)
                                           : std::string_view();
    }

    // Reads what the side has of the message in hand, never beyond its end.
    Step ReadSome(int fd) {
        if (frame_.size() < HeaderBytes)
            frame_.resize(HeaderBytes);
        const std::size_t wanted = frame_.size() - done_;
        const ssize_t got = ::read(fd, frame_.data() + done_, wanted);
        if (got < 0)
            return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Step::Progress : Step::Failed;
        if (got == 0)
            return done_ == 0 ? Step::EndOfInput : Step::EndInside;
        done_ += static_cast<std::size_t>(got);
        if (done_ < frame_.size())
            return Step::Progress;
        if (frame_.size() == HeaderBytes) {
            // The header is in: refuse a bad length before reading anything of its body.
            length_ = DecodeHeader(frame_.data(), in_);
            if (length_ == 0 || length_ > MaxMessageBytes)
                return Step::BadLength;
            frame_.resize(HeaderBytes + length_);
            return Step::Progress;
        }
        return Step::Complete;
    }

    // Turns the message read into the one to write: the same bytes behind the other side's prefix.
    void StartWriting() {
        EncodeHeader(static_cast<std::uint32_t>(frame_.size() - HeaderBytes), frame_.data(), out_);
        writing_ = true;
        done_ = 0;
    }

    // Takes a message of our own to write.
    void Load(std::string_view message) {
        Release();
        frame_.resize(HeaderBytes + message.size());
        std::memcpy(frame_.data() + HeaderBytes, message.data(), message.size());
        StartWriting();
    }

    // Writes what the side takes of the message in hand; the message is released once written whole.
    Step WriteSome(int fd, bool socket) {
        const char* data = frame_.data() + done_;
        const std::size_t size = frame_.size() - done_;
        const ssize_t written = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (written < 0)
            return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Step::Progress : Step::Failed;
        done_ += static_cast<std::size_t>(written);
        if (done_ < frame_.size())
            return Step::Progress;
        Release();
        return Step::Complete;
    }

    // Wipes and frees the message in hand, whole or partial.
    void Release() {
        WipeBytes(frame_.data(), frame_.size());
        std::vector<char>().swap(frame_);
        done_ = 0;
        writing_ = false;
    }

private:
    ByteOrder in_;
    ByteOrder out_;
    std::vector<char> frame_; // the prefix and the body of the message in hand
    std::size_t done_ = 0;    // bytes of frame_ read so far, or written so far while writing
    std::uint32_t length_ = 0;
    bool writing_ = false;
};

// Makes a descriptor non-blocking for the life of the object, then gives it its old flags back (the
// browser's pipes may be shared with others).
class NonBlocking {
public:
    explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
        if (flags_ >= 0)
            ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
    }
    ~NonBlocking() {
        if (flags_ >= 0)
            ::fcntl(fd_, F_SETFL, flags_);
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

private:
    int fd_;
    int flags_;
};

} // namespace

bool IsExtensionOrigin(std::string_view origin) {
    for (const std::string_view allowed : ExtensionOrigins)
        if (origin == allowed)
            return true;
    return false;
}

bool IsExtensionCaller(const std::vector<std::string_view>& arguments) {
    if (arguments.empty())
        return false;
    if (IsExtensionOrigin(arguments[0]))
        return true;
    const std::string manifestName = "/" + std::string(HostName) + ".json";
    const std::string_view manifest = arguments[0];
    return arguments.size() >= 2 && arguments[1] == FirefoxExtensionId && manifest.size() > manifestName.size() &&
           manifest.front() == '/' && manifest.ends_with(manifestName);
}

int ConnectToProgram(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "the socket path \"" + path + "\" cannot be used";
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        error = path + ": the program listening there belongs to another account";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SayNotRunning(int browserOut) {
    char header[HeaderBytes];
    EncodeHeader(static_cast<std::uint32_t>(NotRunningMessage.size()), header, ByteOrder::Native);
    return WriteAll(browserOut, header, sizeof header) &&
           WriteAll(browserOut, NotRunningMessage.data(), NotRunningMessage.size());
}

int RelayMessages(int browserIn, int browserOut, int program) {
    const NonBlocking inMode(browserIn);
    const NonBlocking outMode(browserOut);
    ::fcntl(program, F_SETFL, ::fcntl(program, F_GETFL) | O_NONBLOCK);

    Leg toProgram(ByteOrder::Native, ByteOrder::Little);
    Leg toBrowser(ByteOrder::Little, ByteOrder::Native);
    bool inputEnded = false;  // the browser's input ended between two messages
    bool programGone = false; // the socket closed, failed or sent a bad length
    bool notRunningSaid = false;
    int goneStatus = 0;

    const auto programLeaves = [&](int status) {
        programGone = true;
        goneStatus = status;
        ::shutdown(program, SHUT_RDWR);
        toProgram.Release();
        if (!toBrowser.Writing())
            toBrowser.Release(); // a message half read from the program
    };

    int status = -1;
    while (status < 0) {
        // The browser's input ended: the message already read goes to the program first.
        if (inputEnded && !toProgram.Writing()) {
            status = 0;
            break;
        }
        // The program went away: the message on its way to the browser goes whole, then notRunning.
        if (programGone && !toBrowser.Writing()) {
            if (notRunningSaid) {
                status = goneStatus;
                break;
            }
            toBrowser.Load(NotRunningMessage);
            notRunningSaid = true;
        }

        enum { In, ProgramOut, ProgramIn, Out };
        pollfd fds[4] = {
            {!inputEnded && !programGone && !toProgram.Writing() ? browserIn : -1, POLLIN, 0},
            {!programGone && toProgram.Writing() ? program : -1, POLLOUT, 0},
            {!programGone && !toBrowser.Writing() ? program : -1, POLLIN, 0},
            {toBrowser.Writing() ? browserOut : -1, POLLOUT, 0},
        };
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR)
                continue;
            Say(std::string("poll failed: ") + std::strerror(errno));
            status = 1;
            break;
        }

        if (fds[In].revents != 0) {
            switch (toProgram.ReadSome(browserIn)) {
            case Leg::Step::Progress:
                break;
            case Leg::Step::Complete:
                if (!IsRelayable(toProgram.Body())) {
                    Say("refused a message from the browser that is not a JSON object with a string \"type\"");
                    status = 1;
                } else {
                    toProgram.StartWriting();
                }
                break;
            case Leg::Step::EndOfInput:
                inputEnded = true;
                break;
            case Leg::Step::EndInside:
                Say("the browser's input ended inside a message");
                status = 1;
                break;
            case Leg::Step::BadLength:
                Say("refused a message from the browser of " + std::to_string(toProgram.Length()) + " bytes (1 to " +
                    std::to_string(MaxMessageBytes) + " are allowed)");
                status = 1;
                break;
            case Leg::Step::Failed:
                Say(std::string("the browser's input failed: ") + std::strerror(errno));
                status = 1;
                break;
            }
            if (status >= 0)
                break;
        }

        if (fds[ProgramOut].revents != 0 && toProgram.WriteSome(program, true) == Leg::Step::Failed)
            programLeaves(0);

        if (fds[ProgramIn].revents != 0 && !programGone) {
            switch (toBrowser.ReadSome(program)) {
            case Leg::Step::Progress:
                break;
            case Leg::Step::Complete:
                if (IsRelayable(toBrowser.Body())) {
                    toBrowser.StartWriting();
                } else {
                    Say("dropped a message from the program that is not a JSON object with a string \"type\"");
                    toBrowser.Release();
                }
                break;
            case Leg::Step::BadLength:
                Say("the program sent a message of " + std::to_string(toBrowser.Length()) + " bytes (1 to " +
                    std::to_string(MaxMessageBytes) + " are allowed); its connection cannot be trusted");
                programLeaves(1);
                break;
            case Leg::Step::EndOfInput:
            case Leg::Step::EndInside:
            case Leg::Step::Failed:
                programLeaves(0);
                break;
            }
        }

        if (fds[Out].revents != 0 && toBrowser.WriteSome(browserOut, false) == Leg::Step::Failed)
            status = 0; // the browser no longer reads: nothing more can reach it
    }

    ::close(program);
    return status;
}

} // namespace bridge

/*
 * Finds the socket path the bridge connects to, from the environment or a per-user runtime folder,
 * and encodes and decodes the 4-byte little-endian length prefix. It also decides with Qt's JSON
 * parser whether a message body may be relayed.
 */
#include "uBridgeWire.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstdlib>
#include <unistd.h>

namespace bridge {

std::string BridgeSocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset, and the fallback is named after the real user ID.
    std::string base = runtime != nullptr && *runtime != '\0' ? std::string(runtime)
                                                              : "/tmp/vorkey-" + std::to_string(::getuid());
    return base + "/app/vorkey";
}

std::string BridgeSocketPath() {
    const char* chosen = std::getenv(SocketVariable);
    if (chosen != nullptr && *chosen != '\0')
        return chosen;
    return BridgeSocketFolder() + "/bridge";
}

// Lowest byte first: 258 (0x102) becomes the bytes 0x02, 0x01, 0x00, 0x00.
std::array<char, 4> EncodeLength(std::uint32_t length) {
    return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
            static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

std::uint32_t DecodeLength(const char* bytes) {
    // Each byte passes through unsigned char so a byte above 0x7F is not sign-extended into the
    // higher bits.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

bool IsRelayable(std::string_view json) {
    // The size is checked before any parsing is done.
    if (json.empty() || json.size() > MaxMessageBytes)
        return false;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue type = document.object().value(QStringLiteral("type"));
    // A "type" that is missing, not a string, or an empty string all refuse the message.
    return type.isString() && !type.toString().isEmpty();
}

} // namespace bridge

// The wire between the browser extension and the desktop program, as the bridge relays it.
//
//   extension service worker --(native messaging on the bridge's stdin/stdout)--> vorkey-bridge
//   vorkey-bridge --(local socket BridgeSocketPath(), owner-only)--> vorkey (or vorkey-cli browser)
//
// Rules both sides keep:
// - Native messaging (browser <-> bridge): each message is a 32-bit length in the machine's byte order
//   (little-endian on every platform we run on) followed by that many bytes of UTF-8 JSON.
// - Local socket (bridge <-> program): each message is a 32-bit little-endian length followed by the
//   same JSON bytes, relayed unchanged. Bytes, never characters: a relay that passes characters breaks
//   non-ASCII texts.
// - No message in either direction is longer than MaxMessageBytes; a longer length is refused before
//   anything of its body is read. A length of 0 is no message and is refused as well.
// - Every message is one JSON object with a string member "type" (the messages are listed in
//   src/browser/uBrowserMessages.h). The bridge relays only such objects; anything else from the
//   browser ends the bridge (the browser then sees the port close), anything else from the program is
//   dropped.
// - The bridge accepts only our extension as its caller: a Chromium-family browser names the caller's
//   origin as its first argument (one of ExtensionOrigins); Firefox names the host manifest it read
//   ("<HostName>.json") and then the caller's add-on ID (FirefoxExtensionId). When the program cannot
//   be reached it sends NotRunningMessage to the browser and ends; when the program goes away later it
//   does the same. It keeps no message and no secret beyond relaying it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

inline constexpr std::size_t MaxMessageBytes = 1024 * 1024;

// The extension's fixed ID (from the public key in its manifest) and the origins the browser names it
// by when it starts the bridge.
inline constexpr std::string_view ExtensionId = "nhaknbngafbklfjejhmmbiddcfkejpmk";
inline constexpr std::array<std::string_view, 1> ExtensionOrigins = {
    "chrome-extension://nhaknbngafbklfjejhmmbiddcfkejpmk/",
};

// The extension's fixed add-on ID in Firefox (browser_specific_settings.gecko.id of the manifest that
// scripts/firefox-extension writes), the only caller Firefox's host manifest allows.
inline constexpr std::string_view FirefoxExtensionId = "vorkey@brenmar.com";

// The native-messaging host's name: its manifest is "<HostName>.json" in the browsers'
// NativeMessagingHosts folders, and the extension connects to it by this name.
inline constexpr std::string_view HostName = "com.brenmar.vorkey";

// What the bridge tells the extension when the program is not running (and then ends).
inline constexpr std::string_view NotRunningMessage = R"({"type":"notRunning"})";

// The environment variable that names another socket for the bridge (vorkey-cli browser sets it for
// the browser it starts, so the bridge reaches the CLI instead of a running program).
inline constexpr const char* SocketVariable = "VORKEY_BRIDGE_SOCKET";

// The folder of the program's bridge socket: "app/vorkey" in the user's runtime folder
// ($XDG_RUNTIME_DIR), else in "/tmp/vorkey-<uid>" (the same fallback as the single-instance lock). Made
// with mode 0700 by the program; never made by the bridge.
std::string BridgeSocketFolder();
// The socket the bridge connects to: $VORKEY_BRIDGE_SOCKET when set and not empty, else
// BridgeSocketFolder() + "/bridge".
std::string BridgeSocketPath();

// A 32-bit length prefix in little-endian byte order.
std::array<char, 4> EncodeLength(std::uint32_t length);
std::uint32_t DecodeLength(const char* bytes);

// Whether the bytes are one JSON object whose member "type" is a non-empty string (what the bridge
// relays).
bool IsRelayable(std::string_view json);

} // namespace bridge

// The relay at the heart of vorkey-bridge: messages from the browser (native messaging on two
// descriptors) to the program (a connected local socket) and back, each checked and passed on
// unchanged byte for byte (framing and limits in uBridgeWire.h).
//
// - Each direction holds at most one message: the one being read, or the one being written. A
//   direction reads nothing more until its message is written, and the two directions never wait for
//   each other, so a big message to the browser never stops the browser's own messages (a browser
//   that writes before it reads cannot deadlock the bridge).
// - A bad message from the browser (length 0 or over the limit, refused before its body is read; not a
//   JSON object with a string "type"; cut off by the end of the input) ends the relay with status 1:
//   the stream cannot be trusted after it.
// - A message from the program that is not relayable is dropped; a bad length from the program ends
//   the relay (status 1) after NotRunningMessage, as the program's going away does (status 0).
// - The end of the browser's input ends the relay once the message already read has reached the
//   program (status 0); so does a browser that no longer reads.
// - Every message's bytes are wiped once relayed or dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// Whether the caller's origin (the browser's first argument) names our extension.
bool IsExtensionOrigin(std::string_view origin);

// Whether the browser's arguments (those after the program's name) name our extension as the caller:
// from a Chromium-family browser our origin first; from Firefox the absolute path of our host manifest
// ("/.../<HostName>.json") first and our add-on ID second. Anything else, in any other place, is refused.
bool IsExtensionCaller(const std::vector<std::string_view>& arguments);

// Connects to the program's socket at `path`. The descriptor, or -1 with `error` set when nothing
// listens there, it cannot be reached, or it belongs to another account (whoever listens there would
// get the user's logins).
int ConnectToProgram(const std::string& path, std::string& error);

// Writes NotRunningMessage to the browser. False when it could not be written whole.
bool SayNotRunning(int browserOut);

// Relays between the browser's input and output and the program's socket until one side ends (see
// above); closes the socket. Lines about faults go to standard error. Answers the exit status.
int RelayMessages(int browserIn, int browserOut, int program);

} // namespace bridge

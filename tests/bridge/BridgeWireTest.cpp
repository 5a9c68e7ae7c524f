/*
 * Checks the bridge's wire helpers: the four-byte length prefix, the test for which JSON messages
 * may be relayed, and where the bridge socket lives for a given environment. Variable saves an
 * environment variable, sets or unsets it, and puts the saved value back when destroyed, so each
 * row of the socket test sees only the values it names.
 */
#include "TestHome.h"
#include "uBridgeWire.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Sets (or, for nullptr, unsets) an environment variable for the life of the object.
class Variable {
public:
    // The current value is read before anything changes, so the destructor can put back either the
    // old string or the unset state.
    Variable(const char* name, const char* value) : name_(name), old_(SavedVariable(name)) {
        RestoreVariable(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ~Variable() { RestoreVariable(name_, old_); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(BridgeWire, LengthsAreLittleEndianAndReadBack) {
    const struct {
        std::uint32_t length;
        std::array<unsigned char, 4> bytes;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {1, {0x01, 0x00, 0x00, 0x00}},
        {255, {0xFF, 0x00, 0x00, 0x00}},
        {256, {0x00, 0x01, 0x00, 0x00}},
        {bridge::MaxMessageBytes, {0x00, 0x00, 0x10, 0x00}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {0x80000001, {0x01, 0x00, 0x00, 0x80}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Each length must come out least significant byte first and decode back unchanged, up to
        // 0x80000001 and 0xFFFFFFFF, where the top bit is set.
        const std::array<char, 4> encoded = bridge::EncodeLength(c.length);
        // Bytes are compared as unsigned char because char may be signed, and 0xFF would then
        // compare as -1.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<unsigned char>(encoded[i]), c.bytes[i]) << "byte " << i;
        EXPECT_EQ(bridge::DecodeLength(encoded.data()), c.length);
    }
}

TEST(BridgeWire, RelaysOnlyJsonObjectsWithAStringType) {
    // The prefix {"type":"big","pad":" is 21 characters, so MaxMessageBytes - 23 'x' plus the
    // closing two characters makes exactly MaxMessageBytes.
    const std::string atLimit = [] {
        std::string json = R"({"type":"big","pad":")";
        json += std::string(bridge::MaxMessageBytes - json.size() - 2, 'x');
        return json + "\"}";
    }();
    ASSERT_EQ(atLimit.size(), bridge::MaxMessageBytes);
    // A 22-character prefix ending in an extra 'x', followed by atLimit from index 21 on
    // (MaxMessageBytes - 21 characters), gives MaxMessageBytes + 1.
    const std::string overLimit = R"({"type":"big","pad":"x)" + atLimit.substr(21);
    ASSERT_EQ(overLimit.size(), bridge::MaxMessageBytes + 1);

    // Accepted: one JSON object, with surrounding whitespace, whose lowercase key type holds a
    // non-empty string, at most MaxMessageBytes long. Rejected: any other top-level value, a
    // mis-cased key, a non-string or empty type, truncated text, trailing content and an embedded
    // NUL.
    const struct {
        std::string json;
        bool relayable;
    } cases[] = {
        {R"({"type":"hello"})", true},
        {R"(  {"type" : "reply", "id": 3, "doc": {"forms": []}}  )", true},
        {"{\"type\":\"tabUpdated\",\"title\":\"\xED\x95\x9C\xEA\xB8\x80 caf\xC3\xA9\"}", true},
        {R"({"type":"\u00e9"})", true},
        {atLimit, true},
        {overLimit, false},
        {"", false},
        {"{}", false},
        {R"({"type":""})", false},
        {R"({"type":5})", false},
        {R"({"type":null})", false},
        {R"({"type":["hello"]})", false},
        {R"({"Type":"hello"})", false},
        {R"([{"type":"hello"}])", false},
        {R"("hello")", false},
        {"42", false},
        {R"({"type":"hello")", false},
        {R"({"type":"hel)", false},
        {R"({"type":"hello"} {"type":"again"})", false},
        {R"({"type":"hello"},)", false},
        {std::string("{\"type\":\"a\"}\0", 13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 60));
        EXPECT_EQ(bridge::IsRelayable(c.json), c.relayable);
    }
}

// A non-empty socket variable replaces only the path. The folder always comes from
// XDG_RUNTIME_DIR, or from the per-user /tmp fallback when that is unset or empty, and the path is
// otherwise the folder plus /bridge.
TEST(BridgeWire, SocketPathFollowsTheEnvironment) {
    const std::string fallback = "/tmp/vorkey-" + std::to_string(::getuid()) + "/app/vorkey";
    const struct {
        const char* socketVariable;
        const char* runtime;
        std::string folder;
        std::string path;
    } cases[] = {
        {nullptr, "/run/user/1000", "/run/user/1000/app/vorkey", "/run/user/1000/app/vorkey/bridge"},
        {nullptr, nullptr, fallback, fallback + "/bridge"},
        {nullptr, "", fallback, fallback + "/bridge"},
        {"/tmp/cli-run/socket", "/run/user/1000", "/run/user/1000/app/vorkey", "/tmp/cli-run/socket"},
        {"/tmp/cli-run/socket", nullptr, fallback, "/tmp/cli-run/socket"},
        {"", "/run/user/1000", "/run/user/1000/app/vorkey", "/run/user/1000/app/vorkey/bridge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.socketVariable ? c.socketVariable : "(unset)") + " / " +
                     (c.runtime ? c.runtime : "(unset)"));
        // Both objects are destroyed at the end of each iteration, so the environment is restored
        // before the next row.
        const Variable socket(bridge::SocketVariable, c.socketVariable);
        const Variable runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(bridge::BridgeSocketFolder(), c.folder);
        EXPECT_EQ(bridge::BridgeSocketPath(), c.path);
    }
}

} // namespace

// The pieces under the commands: JSON strings, argument parsing, text conversion.
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "JsonReader.h"
#include "uCliArgs.h"
#include "uCliJson.h"
#include "uCliText.h"

namespace {

// literal is the exact output of JsonString, and decoded is what the reader returns for that
// literal, so each row checks the writer and the round trip. For bytes outside well-formed UTF-8,
// decoded differs from input: each such byte comes back as the four characters \xNN, e.g. 0xFF as
// \xFF.
struct JsonCase {
    std::string input;
    std::string literal; // what JsonString writes
    std::string decoded; // what a JSON reader makes of it
};

TEST(CliJson, EscapesAndAlwaysYieldsValidJson) {
    const JsonCase cases[] = {
        {"", "\"\"", ""},
        {"plain text", "\"plain text\"", "plain text"},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"line\nnext\ttab\rret", "\"line\\nnext\\ttab\\rret\"", "line\nnext\ttab\rret"},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\\u007F\"", std::string("\x01\x1F\x7F", 3)},
        {std::string("nul\0end", 7), "\"nul\\u0000end\"", std::string("nul\0end", 7)},
        {"예제 😀", "\"예제 😀\"", "예제 😀"},
        // bytes outside well-formed UTF-8 become the text \xNN
        {"a\xFF"
         "b",
         "\"a\\\\xFFb\"", "a\\xFFb"},
        {"\xC3", "\"\\\\xC3\"", "\\xC3"},                                                 // cut sequence
        {"\xC0\xAF", "\"\\\\xC0\\\\xAF\"", "\\xC0\\xAF"},                                 // overlong
        {"\xED\xA0\x80", "\"\\\\xED\\\\xA0\\\\x80\"", "\\xED\\xA0\\x80"},                 // surrogate
        {"\xF4\x90\x80\x80", "\"\\\\xF4\\\\x90\\\\x80\\\\x80\"", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
        {"\\x41", "\"\\\\x41\"", "\\x41"},
    };
    for (const JsonCase& c : cases) {
        const std::string literal = JsonString(c.input);
        EXPECT_EQ(literal, c.literal);
        std::string error;
        // Every literal must parse. ASSERT stops here with the literal and the reader's error
        // rather than read an empty optional.
        const std::optional<JsonValue> parsed = JsonReader::Parse(literal, &error);
        ASSERT_TRUE(parsed) << literal << ": " << error;
        EXPECT_EQ(parsed->String(), c.decoded) << literal;
    }
}

TEST(CliArgs, ParsesOptionsValuesAndPositionals) {
    static constexpr OptionSpec options[] = {{"--url", true}, {"--json", false}};
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<std::string> positional;
        std::optional<std::string> url;
        bool json;
        std::string error;
    };
    // --url=a=b splits at the first '=' only. '-x' is taken as a value because only values
    // starting with "--" are refused. '--' ends the options, so the later '--json' and '-' are
    // positionals. An empty value after '=' is an empty string, not a missing one. An unknown
    // option's ESC byte appears as \x1B in the message.
    const Case cases[] = {
        {{"f", "--url", "u", "--json"}, true, {"f"}, "u", true, ""},
        {{"--url=a=b", "f"}, true, {"f"}, "a=b", false, ""},
        // A value that starts with "--" is taken for a forgotten value unless it is given with "=".
        {{"--url", "--json"},
         false,
         {},
         std::nullopt,
         false,
         "--url needs a value, not \"--json\" (write --url=VALUE for a value that starts with \"--\")"},
        {{"--url", "--other", "f"},
         false,
         {},
         std::nullopt,
         false,
         "--url needs a value, not \"--other\" (write --url=VALUE for a value that starts with \"--\")"},
        {{"--url", "--"},
         false,
         {},
         std::nullopt,
         false,
         "--url needs a value, not \"--\" (write --url=VALUE for a value that starts with \"--\")"},
        {{"--url=--json"}, true, {}, "--json", false, ""},
        {{"--url", "-x", "--json"}, true, {}, "-x", true, ""},
        {{"--url", "\x1B[2J--"}, true, {}, "\x1B[2J--", false, ""},
        {{"--\x1B[2J"}, false, {}, std::nullopt, false, "unknown option --\\x1B[2J"},
        {{"--url="}, true, {}, "", false, ""},
        {{"f", "--", "--json", "-"}, true, {"f", "--json", "-"}, std::nullopt, false, ""},
        {{"f", "--jsn"}, false, {}, std::nullopt, false, "unknown option --jsn"},
        {{"-x"}, false, {}, std::nullopt, false, "unknown option -x"},
        {{"--url"}, false, {}, std::nullopt, false, "--url needs a value"},
        {{"--json=1"}, false, {}, std::nullopt, false, "--json takes no value"},
        {{"--json", "--json"}, false, {}, std::nullopt, false, "--json is given more than once"},
    };
    for (const Case& c : cases) {
        ParsedArgs parsed;
        std::string error;
        // A wrong return ends the test with the arguments printed, since the checks below assume
        // the expected outcome.
        ASSERT_EQ(ParseArgs(c.args, options, parsed, error), c.ok) << testing::PrintToString(c.args);
        if (!c.ok) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(parsed.positional, c.positional);
        EXPECT_EQ(parsed.Value("--url"), c.url);
        EXPECT_EQ(parsed.Has("--json"), c.json);
    }
}

class CliTextTest : public CliTest {};

TEST_F(CliTextTest, ConvertsArgumentsAndNamesWhatIsRefused) {
    std::istringstream in;
    std::ostringstream out, err;
    UseCodePage("1252");
    CliContext ctx{in, out, err, false, *codePage_, -1};

    // Under code page 1252, é is the single byte 0xE9. A max of 0 sets no length limit. "abc" with
    // max 3 shows that a length equal to the limit is accepted. Success writes nothing to err.
    EXPECT_EQ(ToCodePage(ctx, "--id", "Café", 0), std::optional<std::string>("Caf\xE9"));
    EXPECT_EQ(ToCodePage(ctx, "--id", "abc", 3), std::optional<std::string>("abc"));
    EXPECT_EQ(err.str(), "");

    // Each refusal is checked by the start of its message only, and that message must be one line.
    // The length row counts bytes after conversion: "éééé" is 8 bytes of UTF-8 but 4 in code page
    // 1252, over the limit of 3.
    const struct {
        std::string text;
        std::size_t max;
        std::string message;
    } refused[] = {
        {"Café 김", 0, "vorkey-cli: --id holds the character \"김\", which code page"},
        {"bad \xFF utf", 0, "vorkey-cli: --id is not valid UTF-8 text"},
        {std::string("a\0b", 3), 0, "vorkey-cli: --id holds a zero byte"},
        {"éééé", 3, "vorkey-cli: --id is 4 bytes long in code page"},
    };
    for (const auto& r : refused) {
        err.str("");
        EXPECT_FALSE(ToCodePage(ctx, "--id", r.text, r.max)) << r.text;
        const std::string message = err.str();
        EXPECT_EQ(message.rfind(r.message, 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(CliTextTest, DisplayEscapesUnconvertibleBytesAndControls) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, false, *codePage_, -1};
    // 0xFF is no character in code page 949; ESC and a newline must not reach a terminal raw.
    EXPECT_EQ(ForDisplay(ctx, "a\xFF"
                              "b\x1B[2Jc\nd"),
              "a\\xFFb\\x1B[2Jc\\x0Ad");
    EXPECT_EQ(ForDisplay(ctx, Cp("예제")), "예제");
    UseCodePage("1252");
    CliContext ctx1252{in, out, err, false, *codePage_, -1};
    // Controls are judged after conversion. The byte 0x9B, the C1 control U+009B in Latin-1, is a
    // printable character in 1252 and comes out as its UTF-8 bytes.
    EXPECT_EQ(ForDisplay(ctx1252, "\x9B"), "\xE2\x80\xBA"); // a character in 1252, not a control
    UseCodePage("950");
    CliContext ctx950{in, out, err, false, *codePage_, -1};
    EXPECT_EQ(ForDisplay(ctx950, "x\x80"
                                 "2J"),
              "x\\u00802J"); // code page 950 reads 0x80 as U+0080, a C1 control
}

TEST_F(CliTextTest, EscapesCannotBeMistakenForText) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, false, *codePage_, -1};
    // The byte 0xB0 (a lone lead byte) and the text "\xB0" print differently, on a terminal and in JSON.
    EXPECT_EQ(ForDisplay(ctx, "\xB0"), "\\xB0");
    EXPECT_EQ(ForDisplay(ctx, "\\xB0"), "\\\\xB0");
    // ToUtf8Text follows the same rules: the typed backslash becomes two, and the lone byte 0xB0
    // becomes \xB0.
    EXPECT_EQ(ToUtf8Text(ctx, "a\\b\xB0"), "a\\\\b\\xB0");
    EXPECT_EQ(JsonString(ToUtf8Text(ctx, "\\xB0")), "\"\\\\\\\\xB0\"");
    // Command-line texts in messages: controls, bytes outside UTF-8 and backslashes are escaped.
    EXPECT_EQ(ArgForDisplay("a\x1B[2J\xFF\\xFF 예\xC2\x9B"), "a\\x1B[2J\\xFF\\\\xFF 예\\u009B");
    // MessageForTerminal escapes controls and invalid bytes the same way but leaves backslashes as
    // they are.
    EXPECT_EQ(MessageForTerminal("a\x1B[2J\xFF\\xFF 예"), "a\\x1B[2J\\xFF\\xFF 예");
}

} // namespace

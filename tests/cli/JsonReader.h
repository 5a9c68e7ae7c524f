// A small, strict JSON reader for checking the tool's output: it refuses anything that is not valid
// JSON (bad escapes, raw control characters, malformed UTF-8, trailing text).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct JsonValue;
using JsonObject = std::map<std::string, JsonValue>;
using JsonArray = std::vector<JsonValue>;

// Holds one parsed value of any JSON kind. Arrays and objects sit behind std::shared_ptr, which
// may point to a type that is still incomplete, so the struct can contain itself. Copying a
// JsonValue shares the same array or object rather than duplicating it. A getter called on the
// wrong kind throws std::bad_variant_access.
struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>> v;

    bool IsObject() const { return std::holds_alternative<std::shared_ptr<JsonObject>>(v); }
    bool IsArray() const { return std::holds_alternative<std::shared_ptr<JsonArray>>(v); }
    bool IsString() const { return std::holds_alternative<std::string>(v); }
    bool IsNumber() const { return std::holds_alternative<double>(v); }
    bool IsBool() const { return std::holds_alternative<bool>(v); }
    const JsonObject& Object() const { return *std::get<std::shared_ptr<JsonObject>>(v); }
    const JsonArray& Array() const { return *std::get<std::shared_ptr<JsonArray>>(v); }
    const std::string& String() const { return std::get<std::string>(v); }
    double Number() const { return std::get<double>(v); }
    bool Bool() const { return std::get<bool>(v); }
    // Unlike Object() and operator[], this returns false on a non-object instead of throwing.
    bool Has(const std::string& key) const { return IsObject() && Object().contains(key); }
    // Uses map::at, so a missing key throws std::out_of_range; the index overload below does the
    // same for a position past the end.
    const JsonValue& operator[](const std::string& key) const { return Object().at(key); }
    const JsonValue& operator[](std::size_t i) const { return Array().at(i); }
};

// A recursive-descent parser over one borrowed text. Only Parse can create a reader, so the text
// it points to stays alive for the whole parse.
class JsonReader {
public:
    // The document, or nullopt with `error` set when the text is not one valid JSON value.
    static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr) {
        JsonReader r(text);
        JsonValue value;
        // The comma operator skips blanks before the end check, so trailing whitespace is allowed
        // and anything else is not. For "1 x", ReadValue stops at 1; blanks take pos_ to 2, which
        // is not 3, so the call fails "near offset 2".
        if (!r.ReadValue(value, 0) || (r.SkipBlanks(), r.pos_ != text.size())) {
            if (error)
                *error = "invalid JSON near offset " + std::to_string(r.pos_);
            return std::nullopt;
        }
        return value;
    }

private:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // Only the four JSON whitespace characters count; form feeds and vertical tabs are left in
    // place and then fail as unexpected text.
    void SkipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Skips blanks before the character but not after it, so the next step must skip again if
    // blanks may follow.
    bool Eat(char c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Matches the exact letters only and checks nothing after them. For "truex" the leftover "x"
    // fails later, at the caller's comma, bracket or end check.
    bool Word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }

    bool ReadValue(JsonValue& out, int depth) {
        // Each container passes depth + 1 to its members, so a value nested more than 64
        // containers deep fails. This bounds how far the recursion can go.
        if (depth > 64)
            return false;
        SkipBlanks();
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            auto obj = std::make_shared<JsonObject>();
            // An immediate '}' (blanks allowed before it) accepts the empty object without looking
            // for a key.
            if (!Eat('}')) {
                do {
                    // ReadString expects to be exactly on the opening quote and does not skip
                    // blanks itself.
                    SkipBlanks();
                    std::string key;
                    if (!ReadString(key) || !Eat(':'))
                        return false;
                    JsonValue v;
                    // emplace leaves an existing key alone and reports false, so a repeated key
                    // fails the whole parse.
                    if (!ReadValue(v, depth + 1) || !obj->emplace(key, v).second)
                        return false; // duplicate keys are refused too
                } while (Eat(','));
                if (!Eat('}'))
                    return false;
            }
            out.v = obj;
            return true;
        }
        if (c == '[') {
            ++pos_;
            auto arr = std::make_shared<JsonArray>();
            if (!Eat(']')) {
                do {
                    JsonValue v;
                    // A trailing comma, as in "[1,]", reaches here with ']' as the value's first
                    // character. That falls through to ReadNumber and fails.
                    if (!ReadValue(v, depth + 1))
                        return false;
                    arr->push_back(v);
                } while (Eat(','));
                if (!Eat(']'))
                    return false;
            }
            out.v = arr;
            return true;
        }
        if (c == '"') {
            std::string s;
            if (!ReadString(s))
                return false;
            out.v = s;
            return true;
        }
        if (Word("true")) {
            out.v = true;
            return true;
        }
        if (Word("false")) {
            out.v = false;
            return true;
        }
        if (Word("null")) {
            out.v = nullptr;
            return true;
        }
        // Any first character not handled above ends up here, and ReadNumber rejects it unless it
        // begins a number.
        return ReadNumber(out);
    }

    // Matches the JSON number grammar exactly before converting. "01" stops after the 0, leaving
    // "1" to fail in the caller. "-", ".5", "1." and "1e" fail here. "-0.5e+3" is matched whole
    // and becomes -500.
    bool ReadNumber(JsonValue& out) {
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            return pos_ > from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-')
            ++pos_;
        // A leading zero must stand alone; any digits after it are not taken as part of the
        // integer part.
        if (pos_ < s_.size() && s_[pos_] == '0')
            ++pos_;
        else if (!digits())
            return false;
        // The comma operator steps past '.' and then requires at least one digit of fraction.
        if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits()))
            return false;
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            if (!digits())
                return false;
        }
        // The span handed to stod is exactly what the grammar accepted, nothing more.
        out.v = std::stod(std::string(s_.substr(start, pos_ - start)));
        return true;
    }

    // Encodes a code point of at most 0x10FFFF as one to four UTF-8 bytes. For example, 0xE9 gives
    // 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits, upper or lower case, most significant first; "00e9" gives
    // 0xE9. On failure pos_ is left partway, but the parse is abandoned anyway.
    bool ReadHex4(std::uint32_t& v) {
        if (pos_ + 4 > s_.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // One well-formed UTF-8 sequence copied to `out`.
    bool ReadUtf8(std::string& out) {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s_[i]); };
        const unsigned char b0 = b(pos_);
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        // Bytes 80–BF, C0, C1 and F5–FF cannot start a sequence. The narrowed second-byte range
        // for E0, ED, F0 and F4 refuses overlong forms, surrogates, and code points above
        // U+10FFFF.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            len = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF)
            len = 3, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        else if (b0 >= 0xF0 && b0 <= 0xF4)
            len = 4, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        // The length check comes first, so the second byte is only read once the whole sequence is
        // known to lie inside the text.
        if (pos_ + len > s_.size() || b(pos_ + 1) < lo || b(pos_ + 1) > hi)
            return false;
        for (std::size_t i = 2; i < len; ++i)
            if (b(pos_ + i) < 0x80 || b(pos_ + i) > 0xBF)
                return false;
        out.append(s_.substr(pos_, len));
        pos_ += len;
        return true;
    }

    // Expects pos_ on the opening quote and leaves it just past the closing quote. Decoded bytes
    // are appended to out.
    bool ReadString(std::string& out) {
        if (pos_ >= s_.size() || s_[pos_] != '"')
            return false;
        ++pos_;
        while (pos_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Raw control bytes below 0x20, including newlines, must be written as escapes.
            if (c < 0x20)
                return false;
            // ReadUtf8 moves pos_ itself, hence the continue without the increment below.
            if (c >= 0x80) {
                if (!ReadUtf8(out))
                    return false;
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size())
                return false;
            const char e = s_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp;
                if (!ReadHex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (!Word("\\u") || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }

    std::string_view s_;
    // Offset of the next unread byte. It is also the offset reported in Parse's error, which may
    // lie past where the bad input began.
    std::size_t pos_ = 0;
};

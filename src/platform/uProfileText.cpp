/*
 * Parses profile text into a list of lines, each with byte offsets into the text, a kind, and
 * views of the trimmed name and value; every public function parses anew and then finds a section
 * and key by scanning that list. Lookups take the first header of a name and the first matching
 * key before the next header, so a later duplicate is never read or edited. Edits splice bytes at
 * the recorded offsets, so a parse result is only used before the text changes. Added lines reuse
 * the line break the text already uses.
 */
#include "uProfileText.h"

#include <cstddef>

namespace {

// Blanks for trimming; '\n' is not among them because Parse has already split the lines on it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters fold, so code-page bytes above 127 must match exactly.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

enum class LineKind { Other, Blank, Section, Key };

// Offsets index the text given to Parse, and name and value view into that same text, so a Line is
// only valid until that text is edited or freed.
struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // end of its content, before the line break
    std::size_t next = 0;  // first byte of the following line
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
};

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::vector<Line> Parse(std::string_view text) {
    std::vector<Line> lines;
    // A leading byte-order mark is skipped so it never becomes part of the first line's name; the
    // first Line then begins at 3.
    std::size_t pos = text.substr(0, 3) == ByteOrderMark ? 3 : 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t newline = text.find('\n', pos);
        line.next = newline == std::string_view::npos ? text.size() : newline + 1;
        line.end = newline == std::string_view::npos ? text.size() : newline;
        // A CR before the LF is cut from the content but stays before next, so a rewritten line
        // keeps its CR LF ending.
        if (line.end > line.begin && text[line.end - 1] == '\r')
            --line.end;
        const std::string_view content = Trim(text.substr(line.begin, line.end - line.begin));
        if (content.empty()) {
            line.kind = LineKind::Blank;
        } else if (content.front() == ';') {
            line.kind = LineKind::Other;
        } else if (content.front() == '[') {
            // rfind takes the last ']', so '[a]b]' names the section 'a]b'; a '[' line without any
            // ']' stays Other and does not end the section before it.
            const std::size_t close = content.rfind(']');
            if (close != std::string_view::npos) {
                line.kind = LineKind::Section;
                line.name = Trim(content.substr(1, close - 1));
            }
        } else {
            // The first '=' splits, so 'a=b=c' has the name 'a' and the value 'b=c'; a line that
            // starts with '=' has an empty name and stays Other.
            const std::size_t equals = content.find('=');
            if (equals != std::string_view::npos) {
                const std::string_view name = Trim(content.substr(0, equals));
                if (!name.empty()) {
                    line.kind = LineKind::Key;
                    line.name = name;
                    line.value = Trim(content.substr(equals + 1));
                }
            }
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// Index of the first section header of that name, or lines.size().
std::size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section))
            return i;
    return lines.size();
}

// Index of the key's line inside the section that starts at `header`, or lines.size().
std::size_t FindKey(const std::vector<Line>& lines, std::size_t header, std::string_view key) {
    // Any header ends the scan, so keys under a later header of the same name are never found.
    for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::Section; ++i)
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key))
            return i;
    return lines.size();
}

// The line break the text already uses; a text without one gets "\n".
std::string_view LineBreakOf(std::string_view text) {
    // Only the first line break decides: if it is CR LF, every added line ends in CR LF.
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name with blanks around it would come back trimmed when read, so it is refused.
bool IsTrimmedName(std::string_view s) {
    return !s.empty() && Trim(s).size() == s.size() && !HasLineBreak(s);
}

} // namespace

std::optional<std::string> ProfileTextRead(std::string_view text, std::string_view section, std::string_view key) {
    const std::vector<Line> lines = Parse(text);
    const std::size_t header = FindSection(lines, section);
    if (header == lines.size())
        return std::nullopt;
    const std::size_t found = FindKey(lines, header, key);
    if (found == lines.size())
        return std::nullopt;
    return std::string(lines[found].value);
}

std::vector<std::string> ProfileTextSections(std::string_view text) {
    std::vector<std::string> names;
    for (const Line& line : Parse(text)) {
        // A header such as '[]' has an empty name and is not listed.
        if (line.kind != LineKind::Section || line.name.empty())
            continue;
        bool seen = false;
        // The comparison folds case, so '[Main]' followed by '[MAIN]' lists only 'Main', the first
        // spelling.
        for (const std::string& name : names)
            seen = seen || SameName(name, line.name);
        if (!seen)
            names.emplace_back(line.name);
    }
    return names;
}

bool ProfileTextHasSection(std::string_view text, std::string_view section) {
    const std::vector<Line> lines = Parse(text);
    return FindSection(lines, section) != lines.size();
}

bool ProfileCanStore(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsTrimmedName(section) || !IsTrimmedName(key) || HasLineBreak(value))
        return false;
    // A key starting with ';' would read back as a comment, one starting with '[' as a header or
    // an ignored line, and an '=' inside would move the split point.
    if (key.front() == ';' || key.front() == '[' || key.find('=') != std::string_view::npos)
        return false;
    return true;
}

bool ProfileTextWrite(std::string& text, std::string_view section, std::string_view key, std::string_view value) {
    if (!ProfileCanStore(section, key, value))
        return false;
    const std::vector<Line> lines = Parse(text);
    // Taken from the text as given, before any edit.
    const std::string_view lineBreak = LineBreakOf(text);
    const std::size_t header = FindSection(lines, section);

    if (header == lines.size()) {
        std::string added;
        // A text that holds only the byte-order mark counts as empty, so no line break goes
        // between the mark and the new header.
        const std::size_t start = std::string_view(text).substr(0, 3) == ByteOrderMark ? 3 : 0;
        if (text.size() > start && text.back() != '\n')
            added += lineBreak;
        added += "[";
        added += section;
        added += "]";
        added += lineBreak;
        added += key;
        added += "=";
        added += value;
        added += lineBreak;
        text += added;
        return true;
    }

    const std::size_t found = FindKey(lines, header, key);
    if (found != lines.size()) {
        // Keep the key's spelling as the file has it.
        std::string replacement(lines[found].name);
        replacement += "=";
        replacement += value;
        // Replaces from line start to content end, so blanks before the name and the old value go
        // while the line break stays: '  Size = 1\r\n' written with 2 becomes 'Size=2\r\n'.
        text.replace(lines[found].begin, lines[found].end - lines[found].begin, replacement);
        return true;
    }

    // A new key goes behind the section's last non-blank line, so blank lines before the next section stay.
    std::size_t last = header;
    // Comment lines count as entries here, so a new key lands after a comment that ends the
    // section.
    for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::Section; ++i)
        if (lines[i].kind != LineKind::Blank)
            last = i;
    std::string added;
    // Only the text's very last line can lack a break; it gets one first so the new key starts its
    // own line.
    if (lines[last].next == text.size() && text.back() != '\n') // the last line has no line break
        added += lineBreak;
    added += key;
    added += "=";
    added += value;
    added += lineBreak;
    // Inserting at the last entry's next puts the key before the blank lines that follow; with no
    // entries, last is the header itself.
    text.insert(lines[last].next, added);
    return true;
}

bool ProfileTextAddSection(std::string& text, std::string_view section) {
    if (!IsTrimmedName(section))
        return false;
    // A section of that name in any case already counts as done, and nothing is added.
    if (ProfileTextHasSection(text, section))
        return true;
    const std::string_view lineBreak = LineBreakOf(text);
    const std::size_t start = std::string_view(text).substr(0, 3) == ByteOrderMark ? 3 : 0;
    if (text.size() > start && text.back() != '\n')
        text += lineBreak;
    text += "[";
    text += section;
    text += "]";
    text += lineBreak;
    return true;
}

bool ProfileTextDeleteKey(std::string& text, std::string_view section, std::string_view key) {
    const std::vector<Line> lines = Parse(text);
    const std::size_t header = FindSection(lines, section);
    if (header == lines.size())
        return false;
    const std::size_t found = FindKey(lines, header, key);
    if (found == lines.size())
        return false;
    // Erases up to next, so the key's line break goes too; a later line with the same key in that
    // section remains.
    text.erase(lines[found].begin, lines[found].next - lines[found].begin);
    return true;
}

bool ProfileTextEraseSection(std::string& text, std::string_view section) {
    const std::vector<Line> lines = Parse(text);
    std::string kept;
    bool erased = false;
    std::size_t copiedUpTo = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !SameName(lines[i].name, section))
            continue;
        // A matching section spans from its header to the next header of any name, comments and
        // blank lines included; the last one runs to the end of the text.
        std::size_t stop = i + 1;
        while (stop < lines.size() && lines[stop].kind != LineKind::Section)
            ++stop;
        const std::size_t from = lines[i].begin;
        const std::size_t to = stop < lines.size() ? lines[stop].begin : text.size();
        // Bytes before the first matching header, the byte-order mark included, are copied
        // unchanged.
        kept.append(text, copiedUpTo, from - copiedUpTo);
        copiedUpTo = to;
        erased = true;
        // The loop's ++i then lands on stop, which may itself be another header of the same name
        // and is erased too.
        i = stop - 1;
    }
    if (!erased)
        return false;
    kept.append(text, copiedUpTo, std::string::npos);
    text = std::move(kept);
    return true;
}

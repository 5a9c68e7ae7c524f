/*
 * Cuts texts by bytes and fits them to a pixel width. It asks the given measure again for each
 * candidate, so the number of calls grows with the number of bytes cut or added.
 */
#include "uTextFit.h"

#include "uCodePage.h"

std::string LeftOf(std::string_view text, int n) {
    if (n <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string DropLeft(std::string_view text, int n) {
    if (n <= 0)
        return std::string(text);
    if (static_cast<std::size_t>(n) >= text.size())
        return {};
    return std::string(text.substr(static_cast<std::size_t>(n)));
}

std::string DropRight(std::string_view text, int n) {
    if (n <= 0)
        return std::string(text);
    if (static_cast<std::size_t>(n) >= text.size())
        return {};
    return std::string(text.substr(0, text.size() - static_cast<std::size_t>(n)));
}

std::string FitToWidth(std::string_view text, const WidthMeasure& measure, int width, const CodePage& codePage) {
    const int length = static_cast<int>(text.size());
    int k = 0;
    while (k < length && measure(DropRight(text, k)) > width)
        ++k;
    if (k == 0)
        return std::string(text);
    // Three more bytes are dropped to make room for the dots. Example: if dropping 5 bytes makes
    // the text fit, the result keeps all but the last 8 bytes and then adds "...".
    std::string result = DropRight(text, k + 3);
    // A cut that leaves a lead byte at the end would split a double-byte character, so that byte
    // goes too.
    if (codePage.EndsWithLeadByte(result))
        result.pop_back();
    return result + "...";
}

std::string FitToWidth(std::string_view text, const WidthMeasure& measure, int width) {
    return FitToWidth(text, measure, width, CodePage::Current());
}

std::string PadToWidth(std::string_view text, const WidthMeasure& measure, int width, char fill) {
    std::string result(text);
    int current = measure(result);
    for (;;) {
        const int next = measure(result + fill);
        // A fill character that adds no width would pad for ever.
        if (next > width || next <= current)
            break;
        result += fill;
        current = next;
    }
    return result;
}

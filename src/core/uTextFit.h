// Byte cutting and fitting of texts to a pixel width. Texts are code-page bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CodePage;

// Pixel width of a text in the font of the control that shows it.
using WidthMeasure = std::function<int(std::string_view)>;

std::string LeftOf(std::string_view text, int n);
std::string DropLeft(std::string_view text, int n);
std::string DropRight(std::string_view text, int n);

// The text shortened with "..." so that it fits `width`; never ends on half of a double-byte character.
std::string FitToWidth(std::string_view text, const WidthMeasure& measure, int width, const CodePage& codePage);
std::string FitToWidth(std::string_view text, const WidthMeasure& measure, int width);
// The text lengthened with copies of `fill` while it still fits `width`.
std::string PadToWidth(std::string_view text, const WidthMeasure& measure, int width, char fill);

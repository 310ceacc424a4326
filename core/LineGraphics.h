// Line graphics as text: the characters that the line-drawing codes of the
// screen model show, for everything that turns a page into text (Copy
// Screen, korvidctl's screen). The painter draws the same codes as strokes
// of its own. Knows nothing of the screen or the toolkit.
#pragma once

#include <cstdint>
#include <string>

// The first and last code that draws something; a cell with any other
// graphic code shows nothing.
inline constexpr uint8_t kFirstLineGraphic = 0xB0;
inline constexpr uint8_t kLastLineGraphic = 0xDF;

// The Unicode character a line-drawing code shows (shades, box drawing and
// blocks, as the OEM code page 437 has them at the same codes); 0 for a
// code that shows nothing.
char32_t lineGraphicChar(uint8_t code);

// Appends c to out in UTF-8.
void appendUtf8(std::string& out, char32_t c);

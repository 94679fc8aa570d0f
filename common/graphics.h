// Graphics services: one 640 x 480 screen of colour numbers 0..15.
// Defined by platform/; the game and the editor draw and read only through these.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using FillPattern = std::array<uint8_t, 8>;

enum Font : int16_t { bitmapFont = 0, strokedSansFont = 1 };
// Horizontally left or centre, vertically top or centre.
enum TextAlign : int16_t { leftText = 0, centreText = 1, topText = 2 };

inline constexpr int16_t vgaDriver = 9;
inline constexpr int16_t vgaHighMode = 2;  // 640 x 480, 16 colours

// Opens the window. Failure is silent: the next drawing call reports it and ends
// the program with status 1.
void openGraphics(int16_t driver, int16_t mode, std::string_view driverPath);
void closeGraphics();

void clearScreen();
void setColour(int16_t colour);
void setBackgroundColour(int16_t standardColour);
void setPaletteRgb(int16_t colour, int16_t red, int16_t green, int16_t blue);
void setFill(const FillPattern& pattern, int16_t colour);  // colour > 15 is refused
void fillBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void setFont(Font font, int16_t size);
void setTextAlign(TextAlign horizontal, TextAlign vertical);
void drawText(int16_t x, int16_t y, std::string_view text);
int16_t textWidthOf(std::string_view text);
int16_t textHeightOf(std::string_view text);
int16_t readPixel(int16_t x, int16_t y);
int16_t screenMaxX();

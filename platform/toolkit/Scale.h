// The program gives its sizes in pixels of a dialog drawn with an 8-point dialog font at 96 dots
// per inch; the desktop font here is most often wider and taller, and would cut the program's
// own texts. Every size the program gives in code (grid column widths, client sizes, widths
// and heights of controls, placement offsets) is multiplied by one factor, taken from the
// application font when first asked for. Sizes read back (a grid's column width, a window's
// width) are the scaled ones, as on screen. Layout files are not scaled: their layouts follow
// the font already.
#pragma once

class QFont;

namespace tk {

// The reference font's dialog base units: the average advance of the letters A-Z and a-z
// (6 px), which is also the advance of its digits, and its line height (ascent plus descent,
// 13 px), in pixels.
inline constexpr double kReferenceAdvance = 6.0;
inline constexpr double kReferenceLineHeight = 13.0;

// The largest of the ratios to the reference, never below 1: a font wider or taller than the
// reference gets room in both directions, a smaller font does not shrink the windows. The
// digits count apart from the letters: the tables are mostly numbers and dates, and many
// fonts' digits are wider than their average letter.
double ScaleFactorOf(double letterAdvance, double digitAdvance, double lineHeight);
double ScaleFactorFor(const QFont &font);

// The application font's factor, taken once (the program takes it at start-up).
double ScaleFactor();

// A size the program gives, in screen pixels.
int Scaled(int pixels);

} // namespace tk

// Values read from a meter shown as they came. A spin edit keeps the range the user may type in,
// but a decoded value outside it is shown as received, highlighted, with the shown range widened
// to hold it, so a write sends back what was read unless the user changed it.
#pragma once
#include <algorithm>
#include <cstdint>

#include "Colors.h"

// The highlight of a decoded value outside its control's valid range.
constexpr std::uint32_t OutOfRangeColor = 0xFFB7FF;

// The valid range of a spin edit, kept apart from the range it shows.
template <class Value>
struct SpinRange {
    Value lo, hi;
};

template <class Spin>
auto RangeOf(const Spin *spin)
{
    return SpinRange<decltype(spin->value())>{spin->minimum(), spin->maximum()};
}

// The value as received, highlighted when outside [lo, hi].
template <class Spin, class Value>
void ShowReceived(Spin *spin, Value value, Value lo, Value hi)
{
    spin->setMinimum(std::min(lo, value));
    spin->setMaximum(std::max(hi, value));
    spin->setValue(value);
    if (value < lo || value > hi)
        tk::SetColor(spin, OutOfRangeColor);
}

// Back to the valid range and the default colour, before a new value is received.
template <class Spin, class Value>
void ResetReceived(Spin *spin, Value lo, Value hi)
{
    tk::ResetColor(spin);
    spin->setRange(lo, hi);
}

// A GSM modem in front of a simulated line's meters (SimLine::UseModem, meter-sim --modem).
// In command mode it takes every request itself: an AT command line ended by CR is answered
// CR LF "OK" CR LF ("AT+CREG?" first with CR LF "+CREG: 0,1" CR LF), any other line with
// "ERROR"; "ATD..." answers CR LF "CONNECT 9600" CR LF and connects. Connected, the bytes pass
// to the meters as frames of the line's protocol until "+++", which the modem answers with OK
// and returns to command mode.
// Both calls run in the line's thread under the line's lock.
#pragma once
#include "SimFrames.h"

#include <optional>
#include <span>

namespace sim {

class SimModem {
public:
    // Cuts command lines and "+++" while in command mode, "+++" and then the inner cutter's
    // frames while connected.
    Cutter Wrap(Cutter inner);
    // The modem's answer to a request it takes; nullopt passes the request to the meters.
    std::optional<Bytes> Take(std::span<const std::uint8_t> request);
    bool Connected() const { return connected_; }

private:
    bool connected_ = false;
};

} // namespace sim

// What the remote-access terminal writes to the line: an AT command, and a frame typed as
// hexadecimal text with the checksum of the chosen protocol appended. No window code.
//
// Typed text: two characters a byte, a trailing odd character ignored, a character that is no
// hex digit read as 0. M-Bus: three bytes typed (10 C A) get C + A and 16; more than three
// (68 L L 68 C A CI data) get the sum from C to the last byte and 16; fewer are no frame.
// Modbus: CRC-16/MODBUS low byte first. The maker's protocol: the bytes as typed.
// Nothing longer than the frame buffer is built.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace terminal {

using Bytes = std::vector<quint8>;

// The frame buffer the bytes go out of.
constexpr int FrameLimit = 9604;

// The command's characters, with CR after unless it begins with "+" (the escape "+++"); an
// empty text is a lone CR. None when it does not fit the frame buffer.
std::optional<Bytes> AtCommand(const QString &text);

enum class Framing { Pvyr, MBus, Modbus };

struct TypedFrame {
    Bytes bytes;
    QString appended;   // the appended bytes as upper-case hex digits (empty for the maker's protocol)
    // A typed Modbus read's first register and register count, by which its answer is known and
    // decoded; 0 for anything else.
    int readFirst = 0;
    int readRegisters = 0;
};

// None when there is nothing to send: M-Bus with fewer than three bytes, a frame that does not
// fit the frame buffer.
std::optional<TypedFrame> FrameFromHex(const QString &text, Framing framing);

} // namespace terminal

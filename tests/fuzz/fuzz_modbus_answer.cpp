// Modbus answers of any length and content, with or without a right CRC: the check never reads
// past the received bytes, a whole read's data lie between its head and its CRC, the register
// count a decoder may walk never exceeds what the answer carries, and a walk over a register map
// decodes a block only where all the registers it reads lie inside the answer's data.
// Input: a flag byte (bit 0: append the right CRC), the requested register count (two bytes),
// the request's start register (two bytes), then the answer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "ModbusAnswer.h"
#include "PvyrFrame.h"

namespace {

// A map with blocks of every shape: one register, several, a wide block read in part, a block
// read not at all.
constexpr mb::MapBlock Map[] = {
    {0x00, 1, 1}, {0x01, 3, 0}, {0x04, 4, 2}, {0x08, 2, 2}, {0x0A, 6, 2}, {0x10, 1, 1}, {0x11, 2, 1},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const bool addCrc = data[0] & 1;
    const int requested = data[1] << 8 | data[2];
    const int first = data[3] << 8 | data[4];
    std::vector<quint8> rx(data + 5, data + size);
    if (addCrc) {
        const quint16 crc = pvyr::Crc16Modbus(rx);
        rx.push_back(quint8(crc));
        rx.push_back(quint8(crc >> 8));
    }
    rx.shrink_to_fit();   // exactly the received bytes, so a read past them is caught
    const mb::Answer a = mb::CheckAnswer(rx);
    const int n = int(rx.size());
    const QString where = Escaped(QByteArray(reinterpret_cast<const char *>(rx.data()), n));

    if (a.kind == mb::Answer::Read) {
        FUZZ_CHECK(a.dataBytes >= 0 && a.dataStart >= 3 && a.dataStart + a.dataBytes <= n - 2, where);
    } else {
        FUZZ_CHECK(a.Registers() == 0, where);
    }
    if (a.echoRegister)
        FUZZ_CHECK(n >= (a.function == mb::MbWrite ? 6 : 12), where);
    if (a.exceptionCode)
        FUZZ_CHECK(n >= 5 && (a.function & mb::MbExceptionFlag), where);

    const qint32 bounded = mb::BoundRegisterCount(requested, a);
    qint32 regAddr = first, regCount = bounded;
    FUZZ_CHECK(regCount <= a.Registers(), where);
    const int dataEnd = a.dataStart + a.dataBytes;
    mb::WalkMap(Map, regAddr, regCount, a.dataStart, a.Registers(), [&](int block, int position) {
        FUZZ_CHECK(position + 2 * Map[block].used <= dataEnd, where);
        // What a decoder reads there is the answer's own.
        for (int k = 0; k < Map[block].used; ++k)
            (void)mb::Long(rx, position + 2 * k);
    });
    FUZZ_CHECK(regAddr - first == bounded - regCount, where);
    return 0;
}

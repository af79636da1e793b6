// Modbus answers of any length and content, with or without a right CRC, to any request: the
// check never reads past the received bytes, a frame it takes lies within them, only a frame
// from the request's address with its function (or the exception to it) is taken for the
// request's, a whole read carries exactly the registers asked for, the register count a decoder
// may walk never exceeds what the answer carries, and a walk over a register map decodes a block
// only where all the registers it reads lie inside the answer's data, and nothing at all of an
// answer that is not the request's.
// Input: a flag byte (bit 0: append the right CRC), the requested register count (two bytes),
// the request's start register (two bytes), the request's address and function, then the answer.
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
    if (size < 7)
        return 0;
    const bool addCrc = data[0] & 1;
    const int requested = data[1] << 8 | data[2];
    const int first = data[3] << 8 | data[4];
    const mb::Request request{data[5], data[6], requested};
    std::vector<quint8> rx(data + 7, data + size);
    if (addCrc) {
        const quint16 crc = pvyr::Crc16Modbus(rx);
        rx.push_back(quint8(crc));
        rx.push_back(quint8(crc >> 8));
    }
    rx.shrink_to_fit();   // exactly the received bytes, so a read past them is caught
    const mb::Answer a = mb::CheckAnswer(rx, request);
    const int n = int(rx.size());
    const QString where = Escaped(QByteArray(reinterpret_cast<const char *>(rx.data()), n));

    FUZZ_CHECK(a.length >= 0 && a.length <= n && (a.length == 0) == (a.kind == mb::Answer::BadChecksum), where);
    const bool taken = a.kind != mb::Answer::BadChecksum && a.kind != mb::Answer::Foreign;
    if (taken) {
        // The frame came from where the request went, with its function or the exception to it.
        FUZZ_CHECK(request.address != mb::MbBroadcastAddress, where);
        FUZZ_CHECK(request.address == mb::MbTestAddress || rx[0] == request.address, where);
        FUZZ_CHECK(rx[1] == request.function || rx[1] == (request.function | mb::MbExceptionFlag), where);
    } else {
        FUZZ_CHECK(a.Registers() == 0 && !a.echoRegister && !a.echoCount && !a.exceptionCode, where);
    }
    if (a.kind == mb::Answer::Read) {
        FUZZ_CHECK(a.dataBytes == 2 * requested, where);
        FUZZ_CHECK(a.dataStart >= 3 && a.dataStart + a.dataBytes <= a.length - 2, where);
    } else {
        FUZZ_CHECK(a.Registers() == 0, where);
    }
    if (a.echoRegister)
        FUZZ_CHECK(a.length >= (a.function == mb::MbWrite ? 6 : 12), where);
    if (a.exceptionCode)
        FUZZ_CHECK(a.length >= 5 && (a.function & mb::MbExceptionFlag), where);

    const qint32 bounded = mb::BoundRegisterCount(requested, a);
    qint32 regAddr = first, regCount = bounded;
    FUZZ_CHECK(regCount <= a.Registers(), where);
    const int dataEnd = a.dataStart + a.dataBytes;
    int decoded = 0;
    mb::WalkMap(Map, regAddr, regCount, a.dataStart, a.Registers(), [&](int block, int position) {
        FUZZ_CHECK(position + 2 * Map[block].used <= dataEnd, where);
        // What a decoder reads there is the answer's own.
        for (int k = 0; k < Map[block].used; ++k)
            (void)mb::Long(rx, position + 2 * k);
        ++decoded;
    });
    FUZZ_CHECK(regAddr - first == bounded - regCount, where);
    // Another request's answer, or a read of another length, decodes nothing.
    FUZZ_CHECK(a.kind == mb::Answer::Read || decoded == 0, where);
    return 0;
}

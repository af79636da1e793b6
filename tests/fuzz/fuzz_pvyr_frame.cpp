// Received bytes through the proprietary answer check, as they arrive one chunk after another
// into a receive buffer of some size: the judgement is made once the answer is complete, stays
// the same whatever trails it, a valid answer is exactly the frame its builder makes, and an
// answer short of its decoder's fields passes every other check.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AnswerLength.h"
#include "Exchange.h"
#include "FuzzCheck.h"
#include "PvyrFrame.h"

namespace {

QByteArray Bytes(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

void CheckValid(std::span<const std::uint8_t> held, int expectedCmd)
{
    const std::size_t length = held[2];
    FUZZ_CHECK(length >= 5 && length <= held.size(), "valid length: " + Escaped(Bytes(held)));
    FUZZ_CHECK(held[0] == 0x5A && held[3] == std::uint8_t(expectedCmd + 0x80), "valid head: " + Escaped(Bytes(held)));
    FUZZ_CHECK(pvyr::Crc8(held.subspan(1, length - 1)) == 0, "valid checksum: " + Escaped(Bytes(held)));
    std::vector<std::uint8_t> rebuilt(length);
    const std::size_t built = pvyr::BuildFrame(rebuilt, held[1], held[3], held.subspan(4, length - 5));
    FUZZ_CHECK(built == length && std::equal(rebuilt.begin(), rebuilt.end(), held.begin()),
               "the builder makes the same frame: " + Escaped(Bytes(held)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int expectedCmd = data[0];
    // Buffers from a few bytes to more than any frame, so a full buffer is reached too.
    const std::size_t capacity = 3 + data[1] % 300;
    const std::span<const std::uint8_t> stream(data + 2, std::min(size - 2, capacity));
    const pvyr::Meter meter{qint32(data[1] % 3), data[1] & 0x80 ? 0x1501 : 0x799, 0};
    const std::size_t minLength = std::size_t(pvyr::MinAnswerLength(AnswerCode(quint8(expectedCmd)), meter));

    bool complete = false;
    pvyr::Check judged = pvyr::Check::Incomplete;
    for (std::size_t held = 0; held <= stream.size(); ++held) {
        const auto prefix = stream.first(held);
        const pvyr::Check check = pvyr::CheckAnswer(prefix, capacity, expectedCmd, minLength);
        const pvyr::Check unmeasured = pvyr::CheckAnswer(prefix, capacity, expectedCmd);
        FUZZ_CHECK(check == unmeasured || (check == pvyr::Check::Short && unmeasured == pvyr::Check::Valid),
                   "short only where valid: " + Escaped(Bytes(prefix)));
        FUZZ_CHECK((check != pvyr::Check::Incomplete) == pvyr::IsComplete(prefix, capacity),
                   "complete exactly when judged: " + Escaped(Bytes(prefix)));
        if (complete) {
            FUZZ_CHECK(check == judged, "trailing bytes change nothing: " + Escaped(Bytes(prefix)));
            continue;
        }
        if (check == pvyr::Check::Incomplete)
            continue;
        complete = true;
        judged = check;
        FUZZ_CHECK(held >= 3, "at least three bytes before a judgement");
        if (check == pvyr::Check::Short)
            FUZZ_CHECK(prefix[2] < minLength, "short of its length: " + Escaped(Bytes(prefix)));
        if (check == pvyr::Check::Valid) {
            CheckValid(prefix, expectedCmd);
            FUZZ_CHECK(prefix[2] >= minLength, "long enough: " + Escaped(Bytes(prefix)));
        }
    }
    return 0;
}

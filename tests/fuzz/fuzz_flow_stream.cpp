// The flow-test stream in any bytes, read in two pieces split anywhere: the rows, the start's
// answer and the counter wrap are the same as in one read, nothing is taken twice or lost, and
// the tail that waits is never longer than a record. The skip after the stop never passes the
// bytes held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QStringList>

#include "FlowStream.h"
#include "FuzzCheck.h"

namespace {

struct Result {
    QStringList rows;
    std::vector<std::uint8_t> answer;
    qint64 wrap = 0;
};

void Take(Result &out, const flow::Scan &scan, const flow::StreamState &state)
{
    for (const flow::Row &row : scan.rows) {
        QStringList cells;
        for (const auto &cell : row)
            cells << cell.value_or(QStringLiteral("-"));
        out.rows << cells.join(u' ');
    }
    if (!scan.answer.empty())
        out.answer = scan.answer;
    out.wrap = state.wrap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool newer = data[0] & 1;
    const std::vector<std::uint8_t> bytes(data + 2, data + size);
    const std::size_t split = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);

    flow::StreamState whole;
    whole.newerLayout = newer;
    const flow::Scan once = flow::ScanStream(bytes, whole);
    FUZZ_CHECK(once.consumed <= bytes.size(), "consumed more than held");
    FUZZ_CHECK(bytes.size() - once.consumed < flow::RecordSize || once.consumed == bytes.size(),
               "a tail longer than a record waits");
    Result one;
    Take(one, once, whole);

    flow::StreamState parts;
    parts.newerLayout = newer;
    Result two;
    std::vector<std::uint8_t> held(bytes.begin(), bytes.begin() + split);
    const flow::Scan first = flow::ScanStream(held, parts);
    Take(two, first, parts);
    held.erase(held.begin(), held.begin() + first.consumed);
    held.insert(held.end(), bytes.begin() + split, bytes.end());
    const flow::Scan second = flow::ScanStream(held, parts);
    Take(two, second, parts);
    FUZZ_CHECK(two.rows == one.rows, "a split read changed the rows");
    FUZZ_CHECK(two.answer == one.answer, "a split read changed the start's answer");
    FUZZ_CHECK(two.wrap == one.wrap, "a split read changed the counter wrap");
    FUZZ_CHECK(held.size() - second.consumed == bytes.size() - once.consumed, "a split read changed the tail");

    const flow::TailSkip skip = flow::SkipStreamTail(bytes);
    FUZZ_CHECK(skip.skip <= bytes.size(), "skipped past the bytes held");
    return 0;
}

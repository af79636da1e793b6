#include "SimHandlers.h"

namespace sim {

namespace {
// Mc meters up to firmware 0x999 take a one-byte block number, the others two bytes.
bool WideBlockNumber(const MeterState &s)
{
    return s.identity.family == Family::Us || s.identity.fwVersion > 0x999;
}

Reply ArchiveBlock(MeterState &s, const pvyr::Request &r)
{
    const std::uint8_t code = r.data[0];
    const int block = WideBlockNumber(s) ? r.data[1] << 8 | r.data[2] : r.data[1];
    const Bytes *records = &s.archives.emptyBlock;
    if (const auto log = s.archives.blocks.find(code); log != s.archives.blocks.end()) {
        if (const auto b = log->second.find(block); b != log->second.end()) records = &b->second;
    }
    // The answer repeats the request's archive code and block number before the records.
    return pvyr::Answer(r, Join(r.data, *records));
}
} // namespace

void AddArchives(PvyrTable &table)
{
    table[0x10] = {ArchiveBlock, false, [](const MeterState &s, std::size_t n) {
        return n == (WideBlockNumber(s) ? 8u : 7u);
    }};
}

} // namespace sim

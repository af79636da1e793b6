// The flow-test stream: both record layouts at the firmware threshold, the older layout's
// counter wrap, records split across reads, stray markers, and the status answers that stand
// ahead of the first record or of the stop's answer.
#include <QByteArray>
#include <gtest/gtest.h>

#include "FlowStream.h"
#include "PvyrFrame.h"
#include "Regional.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An older-layout record whose millisecond counter is counter, every other field 0.
Bytes OlderRecord(unsigned counter)
{
    return {0x5A, 0xA5, std::uint8_t((counter >> 14 & 3) << 6), 0, std::uint8_t((counter >> 12 & 3) << 6), 0,
            std::uint8_t((counter >> 10 & 3) << 6), std::uint8_t((counter >> 8 & 3) << 6), std::uint8_t(counter), 0};
}

Bytes StatusAnswer(std::uint8_t status)
{
    Bytes out(6);
    const std::uint8_t data[] = {status};
    pvyr::BuildFrame(out, 0, 0xBA, data);
    return out;
}

QStringList Cells(const flow::Row &row)
{
    QStringList out;
    for (const auto &cell : row)
        out << cell.value_or(QStringLiteral("-"));
    return out;
}

class FlowStream : public testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(u'.'); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

TEST_F(FlowStream, BothLayoutsAtTheThreshold)
{
    const Bytes record = Hex("5AA5 C1 02 7F 04 85 86 80 87");
    const struct {
        qint32 fw;
        const char *cells;
    } cases[] = {
        {0x5DD, "258 5 0 16132 6 7 - 13 1 -"},
        {0x5DC, "258 5 16 16132 6 8 128 3 0 55.936"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fw);
        flow::StreamState state;
        state.newerLayout = c.fw > flow::NewerLayoutAbove;
        const flow::Scan scan = flow::ScanStream(record, state);
        ASSERT_EQ(scan.rows.size(), 1u);
        EXPECT_EQ(Cells(scan.rows[0]).join(u' '), QString::fromLatin1(c.cells));
        EXPECT_EQ(scan.consumed, 10u);
    }
}

TEST_F(FlowStream, TheOlderCounterWrapsWhenItFallsBelowThePreviousOne)
{
    flow::StreamState state;
    const flow::Scan scan = flow::ScanStream(OlderRecord(0xFFF0) + OlderRecord(0xFFFB) + OlderRecord(0x0002)
                                                 + OlderRecord(0x0002) + OlderRecord(0x0001), state);
    QStringList seconds;
    for (const flow::Row &row : scan.rows)
        seconds << *row[9];
    EXPECT_EQ(seconds.join(u' '), "65.520 65.531 65.538 65.538 131.073");
    EXPECT_EQ(state.wrap, 0x20000);
    // A new run forgets the last counter.
    flow::StreamState fresh;
    EXPECT_EQ(*flow::ScanStream(OlderRecord(0x0002), fresh).rows[0][9], "0.002");
}

TEST_F(FlowStream, ARecordSplitAcrossReadsIsOneRow)
{
    flow::StreamState state;
    const Bytes all = OlderRecord(1) + OlderRecord(2) + OlderRecord(3);
    const Bytes first(all.begin(), all.begin() + 25);
    flow::Scan scan = flow::ScanStream(first, state);
    EXPECT_EQ(scan.rows.size(), 2u);
    EXPECT_EQ(scan.consumed, 20u);
    scan = flow::ScanStream(std::span(all).subspan(20), state);
    ASSERT_EQ(scan.rows.size(), 1u);
    EXPECT_EQ(*scan.rows[0][9], "0.003");
}

TEST_F(FlowStream, WhatWaitsForTheNextRead)
{
    const struct {
        const char *bytes;
        std::size_t rows, consumed;
    } cases[] = {
        {"", 0, 0},
        {"11 22 33", 0, 3},                           // no marker: dropped
        {"11 22 5A", 0, 2},                           // a trailing 5A may begin a record
        {"11 5A A5 01 02", 0, 1},                     // a started record waits
        {"11 5A 22 A5 5AA5 0000000000000000", 1, 14},  // a 5A without A5 is passed by
        // A record whose data holds 5A A5 is taken whole; the next one follows it.
        {"5AA5 5AA5 5AA5 5AA5 5AA5 5AA5 0000000000000007", 2, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        flow::StreamState state;
        state.recordSeen = true;
        const flow::Scan scan = flow::ScanStream(Hex(c.bytes), state);
        EXPECT_EQ(scan.rows.size(), c.rows);
        EXPECT_EQ(scan.consumed, c.consumed);
    }
}

TEST_F(FlowStream, TheStartsStatusAnswerStandsApartAheadOfTheFirstRecord)
{
    flow::StreamState state;
    const Bytes answer = StatusAnswer(0);
    // Its first half waits.
    flow::Scan scan = flow::ScanStream(std::span(answer).first(3), state);
    EXPECT_EQ(scan.consumed, 0u);
    scan = flow::ScanStream(answer + OlderRecord(5), state);
    EXPECT_EQ(scan.answer, answer);
    ASSERT_EQ(scan.rows.size(), 1u);
    EXPECT_EQ(scan.consumed, 16u);
    // After the first record the same bytes are no answer.
    scan = flow::ScanStream(StatusAnswer(3) + OlderRecord(6), state);
    EXPECT_TRUE(scan.answer.empty());
    EXPECT_EQ(scan.rows.size(), 1u);
    // An error status is handed back as it is.
    flow::StreamState other;
    EXPECT_EQ(flow::ScanStream(StatusAnswer(3), other).answer, StatusAnswer(3));
}

TEST_F(FlowStream, RecordsAheadOfTheStopsAnswerAreSkipped)
{
    const Bytes answer = StatusAnswer(0);
    const struct {
        Bytes held;
        std::size_t skip;
        bool wait;
    } cases[] = {
        {answer, 0, false},
        {OlderRecord(1) + OlderRecord(2) + answer, 20, false},
        {Hex("33 44") + OlderRecord(1) + answer, 12, false},   // the end of a record cut by the purge
        {OlderRecord(1) + Hex("5AA5 0102"), 10, true},
        {OlderRecord(1) + Hex("5A"), 10, true},
        {Hex("33 44"), 2, true},
        {{}, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.skip);
        const flow::TailSkip t = flow::SkipStreamTail(c.held);
        EXPECT_EQ(t.skip, c.skip);
        EXPECT_EQ(t.wait, c.wait);
    }
    // An adapter at address A5 answers with 5A A5 as well.
    Bytes viaAdapter(6);
    const std::uint8_t ok[] = {0};
    pvyr::BuildFrame(viaAdapter, 0xA5, 0xBA, ok);
    const flow::TailSkip t = flow::SkipStreamTail(OlderRecord(1) + viaAdapter);
    EXPECT_EQ(t.skip, 10u);
    EXPECT_FALSE(t.wait);
}

} // namespace

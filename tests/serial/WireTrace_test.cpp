// The developer's wire trace: silent unless its category is switched on, then one line per
// write and read with the port name and the bytes in hex.
#include "TestSupport.h"
#include "WireTrace.h"
#include "vesk_serial.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

namespace {

// A plain pointer because a message handler is a bare function and cannot capture the test's list.
QStringList *captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Keeps only the wire category's messages, so other output cannot disturb the comparison.
    if (captured && QByteArray(context.category) == "veltar.wire")
        captured->append(message);
}

TEST(WireTrace, PrintsWritesAndReadsOnlyWhenSwitchedOn)
{
    testsupport::TestApp();
    testsupport::PtyPair pty;
    QStringList lines;
    captured = &lines;
    // The previous handler is kept and put back before the lines are checked.
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    TveskSerial port;
    const QString name = QString::fromStdString(pty.SlavePath());
    port.SetPort(name);
    // No events, so the answer stays queued for the explicit read below.
    port.SetEvents({});
    port.Open();
    ASSERT_TRUE(port.Connected());
    const std::uint8_t probe[] = {0x5A, 0x00, 0x05, 0x01, 0xA1};

    // Written with the category at its default level, which must print nothing.
    port.Write(probe, 5);
    EXPECT_TRUE(lines.isEmpty()) << "silent by default";

    // Switching on the category's debug level makes this write and the read below print; the empty
    // rules afterwards switch it off again.
    QLoggingCategory::setFilterRules(QStringLiteral("veltar.wire.debug=true"));
    port.Write(probe, 5);
    pty.Write(std::vector<std::uint8_t>{0x5A, 0x00, 0x05, 0x81, 0x2A});
    char buf[16];
    ASSERT_TRUE(testsupport::WaitUntil([&] { return port.InputCount() >= 5; }));
    ASSERT_EQ(port.Read(buf, 16), 5);
    QLoggingCategory::setFilterRules(QString());

    qInstallMessageHandler(previous);
    captured = nullptr;
    // Each line is the port name, TX or RX, then every byte as two upper-case hex digits,
    // separated by spaces.
    EXPECT_EQ(lines, QStringList({name + " TX 5A 00 05 01 A1", name + " RX 5A 00 05 81 2A"}));
}

} // namespace

// The totals of an archive export's first data row read back: the ";" export of code page 1251,
// and the texts that are no such export.
#include <gtest/gtest.h>

#include "ExportTotals.h"
#include "ValueFormat.h"

using namespace archive;

namespace {
QByteArray Export(const QString &rows)
{
    const QString head = QStringLiteral("Часовой журнал счетчика тепла ТС зав.№ 12345678;\r\n"
                                        "Код производителя: ZKP   Тип: ;\r\nЖурнал сохранен 01.01.2025 10:00:00;\r\n\r\n"
                                        "Время;Q, Гкал;V, куб.м;M, т;Tп, °C;Tо, °C;tшт., ч;tншт., ч.;\r\n");
    return Utf8ToCp1251(head + rows);
}
} // namespace

TEST(ExportTotals, FirstDataRowOfASemicolonExport)
{
    const auto totals = ExportFirstRowTotals(
        Export("01.01.2025 10:00;12,345;678,9;650,12;70,5;40,2;1;0;\r\n01.01.2025 09:00;1;2;3;4;5;6;7;\r\n"));
    ASSERT_TRUE(totals);
    EXPECT_EQ((*totals)[0], "12,345");
    EXPECT_EQ((*totals)[1], "678,9");
    EXPECT_EQ((*totals)[2], "650,12");
}

TEST(ExportTotals, TextsThatAreNoSuchExport)
{
    QByteArray tab = Export("01.01.2025 10:00;1;2;3;\r\n");
    tab.replace(';', '\t');
    EXPECT_FALSE(ExportFirstRowTotals(tab)) << "tab export";
    EXPECT_FALSE(ExportFirstRowTotals("plain text without the caption row\r\n"));
    EXPECT_FALSE(ExportFirstRowTotals(Export("01.01.2025 10:00;1;2\r\n"))) << "row of three fields";
    EXPECT_FALSE(ExportFirstRowTotals(Export(""))) << "no data row";
    EXPECT_FALSE(ExportFirstRowTotals(QByteArray()));
    // The caption row's end beyond what is read.
    EXPECT_FALSE(ExportFirstRowTotals(QByteArray(ExportReadLimit, 'x') + Export("01.01.2025;1;2;3;\r\n")));
}

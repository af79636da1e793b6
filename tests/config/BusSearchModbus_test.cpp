// The Modbus device search against a simulated line: by address, and by a list of serial
// numbers with new addresses.
#include "BusSearchFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "Dialogs.h"

using namespace bussearch;

namespace {

// The fixture runs the device-search window against a simulated line that speaks Modbus; each test
// starts its own meters with StartMeters before it touches the window.
class ModbusSearch : public BusSearchSim {
protected:
    ModbusSearch() : BusSearchSim(sim::Protocol::Modbus) {}
};

TEST_F(ModbusSearch, ByAddress)
{
    // The meters sit at addresses 1 and 3, so a range of 1 to 3 yields two rows, and address 2
    // gives no row.
    StartMeters({Meter(1, 12345678), Meter(3, 23456789)});
    TFrm_DevSrch *w = Frm_DevSrch;
    EXPECT_TRUE(w->RdBtn_PrimAddr->isChecked());
    // Under Modbus the all-secondary mode button is disabled; the last check shows that the search
    // does not enable it.
    EXPECT_FALSE(w->RdBtn_AllSecAddr->isEnabled());
    w->SpEdit_AddrMin->setValue(1);
    w->SpEdit_AddrMax->setValue(3);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Поиск по первичным адресам завершен. Обнаружено приборов учета - 2.");
    EXPECT_EQ(Table(), (std::vector<Row>{{"1", "12345678", "HM ZKP-T modbus", "ZQK", "0", "04 or 0C"},
                                         {"3", "23456789", "HM ZKP-T modbus", "ZQK", "0", "04 or 0C"}}));
    EXPECT_EQ(line.Requests().front().bytes, Hex("01030000000AC5CD"));
    EXPECT_FALSE(w->RdBtn_AllSecAddr->isEnabled()) << "left disabled on Modbus";
}

TEST_F(ModbusSearch, ListGivesNewAddresses)
{
    // Both meters answer, but the list below also holds a serial number that is not on the line.
    StartMeters({Meter(1, 12345678), Meter(3, 23456789)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The middle serial has no meter, so its table row stays empty apart from the serial
        // number itself.
        f.write("12345678\n99999999\n23456789\n");
    }
    TFrm_DevSrch *w = Frm_DevSrch;
    w->RdBtn_ListSecAddr->setChecked(true);
    w->ChBox_SetPrimAddr->setChecked(true);
    // The table expects the first found meter at 10 and the third list entry at 12, so the
    // assigned address moves on for the entry that gave no answer.
    w->SpEdit_Addr->setValue(10);
    // The hook answers the file dialog with the list's path, so the list button reads the file
    // without showing a dialog; it is cleared right after so later dialogs are not answered with
    // it.
    tk::SetFileDialogHook([path](const tk::FileDialogRequest &) { return tk::FileDialogResult{path, 1}; });
    w->Btn_ListRead->click();
    tk::SetFileDialogHook(nullptr);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Panel0(), "Присвоение первичных адресов завершено. Обнаружено приборов учета - 2.");
    EXPECT_EQ(Table(), (std::vector<Row>{{"10", "12345678", "HM ZKP-T modbus", "ZQK", "0", "04"},
                                         {"", "99999999", "", "", "", ""},
                                         {"12", "23456789", "HM ZKP-T modbus", "ZQK", "0", "04"}}));
    EXPECT_EQ(line.State().address, 10);
}

} // namespace

// The device-search table to and from files: the found devices saved as a device list or as the
// data-collection program's configuration, and a list of serial numbers read for the list search.
#include "DevSearch.h"

#include "DeviceList.h"
#include "FileExchange.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "StringGrid.h"

namespace {

// Gathers the line settings written into a saved list. The protocol gives the interface word
// (M-Bus as RS232, Modbus as RS485, anything else as UNKN), and the baud rate, data bits and stop
// bits are the combo boxes' shown texts.
devlist::LineSettings InterfaceLine()
{
    const TFrm_IrDA_Cfg *i = Frm_IrDA_Cfg;
    devlist::LineSettings line;
    switch (i->ProtocolIndex) {
    case TFrm_IrDA_Cfg::ProtocolMBus: line.interfaceWord = QStringLiteral("RS232"); break;
    case TFrm_IrDA_Cfg::ProtocolModbus: line.interfaceWord = QStringLiteral("RS485"); break;
    default: line.interfaceWord = QStringLiteral("UNKN"); break;
    }
    line.baudRate = i->CmBox_BaudRate->currentText();
    line.dataBits = i->CmBox_DataBits->currentText();
    line.stopBits = i->CmBox_StopBits->currentText();
    // Parity comes from the combo index 0 to 2; any other index leaves parityWord as LineSettings
    // constructs it.
    switch (i->CmBox_Parity->currentIndex()) {
    case 0: line.parityWord = QStringLiteral("None"); break;
    case 1: line.parityWord = QStringLiteral("Even"); break;
    case 2: line.parityWord = QStringLiteral("Odd"); break;
    default: break;
    }
    return line;
}

} // namespace

void TFrm_DevSrch::Btn_SaveListClick()
{
    const tk::StringGrid *grid = StrGrid_Dev;
    std::vector<devlist::DeviceRow> rows;
    // Row 0 is the header, so saving starts at row 1, with each row's six cells in column order.
    for (int r = 1; r < grid->RowCount(); ++r)
        rows.push_back({grid->Cells(0, r), grid->Cells(1, r), grid->Cells(2, r), grid->Cells(3, r), grid->Cells(4, r),
                        grid->Cells(5, r)});
    const devlist::ModelNames names{Edit_HM->text(), Edit_WM->text(), Edit_EM->text(), Edit_GM->text(),
                                    Edit_PM->text()};
    const devlist::LineSettings line = InterfaceLine();
    // The callback gets the chosen name and filter index. ListTargetOf turns them into the format
    // and the final file name, and ListFileBytes then builds the bytes.
    SaveTableFile(QStringLiteral("Файл с разделителем \";\" (*.csv)|*.csv|Файл с разделителем \"Tab\" (*.txt)|*.txt|"
                                 "Файл конфигурации для \"Тарсис\" (*.trs)|*.trs"),
                  [&](const QString &chosen, int filterIndex) {
                      const devlist::ListTarget target = devlist::ListTargetOf(chosen, filterIndex);
                      return SaveTarget{target.fileName, devlist::ListFileBytes(target.format, rows, names, line)};
                  });
}

void TFrm_DevSrch::Btn_ListReadClick()
{
    const auto read = OpenListFile(
        QStringLiteral("Все файлы (*.*)|*.*|Файлы конфигурации для \"Тарсис\" (*.trs)|*.trs"), devlist::ListFileBufSize);
    if (!read)
        return;
    // The name is kept even when the bytes could not be read, so the status line can name the
    // file; in that case the table and the old buffer stay as they were.
    ListFileName = read->fileName;
    if (!read->bytes) {
        ShowExchangeStatus(QStringLiteral("Файл ") + ListFileName + QStringLiteral(" не считан."));
        return;
    }
    ShowExchangeStatus(QString());
    ListFileBuf = *read->bytes;
    tk::StringGrid *grid = StrGrid_Dev;
    // The table is cut to its header first, so the list's entries start at row 1, which is where
    // the list search's SearchPos begins.
    grid->SetRowCount(1);
    for (const devlist::ListEntry &e : devlist::ReadListText(ListFileBuf)) {
        const int row = AddRow();
        grid->SetCells(1, row, e.serial);
        // Only an entry from a collector configuration line brings model, manufacturer and
        // version. Other entries give just the serial number in column 1, which is what the list
        // search sends.
        if (e.collectorLine) {
            grid->SetCells(2, row, e.model);
            grid->SetCells(4, row, e.version);
            grid->SetCells(3, row, e.manufacturer);
        }
    }
    ShowExchangeStatus(QStringLiteral("Файл ") + ListFileName + QStringLiteral(" считан."));
}

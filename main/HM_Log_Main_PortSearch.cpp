// The search of the serial ports for a meter: each port of the interface dialog's list is
// opened in turn at 19200 8N1 and probed with the identification request; the time-out
// handler moves on to the next port when the probe stays unanswered, the identification
// decoder reports the meter that answers.
#include "HM_Log_Main.h"

#include "IrDA_Cfg.h"
#include "RequestStart.h"

namespace {

// Opens the ports of the list from PortSearchIndex on until one opens, and has the step
// timer probe it; a port that does not open is passed over without a word.
void OpenNextSearchPort(TFrm_HM_Log &main)
{
    QComboBox *ports = Frm_IrDA_Cfg->CmBox_Port;
    TveskSerial *port = main.SerialPort;
    while (!port->Connected() && main.PortSearchIndex < ports->count()) {
        ports->setCurrentIndex(main.PortSearchIndex);
        port->SetPort(ports->itemText(main.PortSearchIndex));
        port->SetBaudRate(br19200);
        port->SetDataBits(dbEight);
        port->SetStopBits(sbOneStopBit);
        port->Parity()->SetBits(prNone);
        port->Open();
        if (port->Connected()) {
            main.StatusBar->SetPanelText(1, port->Port());
            StartRequest(ReqPortSearch, FirstStepInterval);
            return;
        }
        ++main.PortSearchIndex;
    }
    if (!port->Connected() && main.PortSearchIndex >= ports->count()) {
        ShowExchangeStatus(QStringLiteral("Теплосчетчик не обнаружен."));
        main.Lbl_DevType->setText(QStringLiteral("Поиск завершен, теплосчетчик не обнаружен."));
    }
}

} // namespace

void TFrm_HM_Log::ItemDevSeachClick()
{
    if (Frm_IrDA_Cfg->ProtocolIndex != TFrm_IrDA_Cfg::ProtocolPVYR) {
        ShowExchangeStatus(QStringLiteral("Не возможно осуществить поиск счетчиков в данном режиме."));
        return;
    }
    ShowExchangeStatus(QString());
    Lbl_DevType->setText(QStringLiteral("Идет поиск, пожалуйста подождите."));
    for (QLabel *line : {Lbl_DevType1, Lbl_DevType2, Lbl_DevType3, Lbl_DevType4})
        line->clear();
    // A request still pending belongs to the port about to close; its time-out firing during
    // the search would stop the probe's step timer and leave the search hanging.
    ExTimer->SetEnabled(false);
    ExTOTimer->SetEnabled(false);
    if (SerialPort->Connected())
        SerialPort->Close();
    if (Frm_IrDA_Cfg->CmBox_Port->count() == 0) {
        ShowExchangeStatus(QStringLiteral("Ни один последовательный порт не определен."));
        return;
    }
    PortSearchIndex = 0;
    OpenNextSearchPort(*this);
}

void TFrm_HM_Log::PortSearchNext()
{
    SerialPort->Close();
    ++PortSearchIndex;
    OpenNextSearchPort(*this);
}

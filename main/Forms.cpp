/*
 * Keeps one fixed list of window slots. Each slot holds three functions: one that creates a window
 * into its global, one that reads the global, and one that nulls it. CreateForms walks the list
 * forward, then makes Frm_HM_Log the main form and runs the creation handlers. FormsInOrder
 * reports the windows that exist, in list order. DestroyForms closes the ports, then deletes the
 * windows in reverse order and nulls each global. The globals are the only shared state, and a
 * null Frm_HM_Log means no window set exists.
 */
#include "Forms.h"

#include <vector>

#include "About.h"
#include "AlarmLog.h"
#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "DevSearch.h"
#include "eFuse.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "FlowTest.h"
#include "FlowVerific.h"
#include "Help.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "InterfSelect.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "LocalSet.h"
#include "LoRaWAN_Config.h"
#include "ModBus_Cfg.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "Password.h"
#include "PswChange.h"
#include "PulsesCheck.h"
#include "Remote.h"
#include "RFPktLog.h"
#include "RTC.h"
#include "Sns_Config.h"
#include "SoftConfig.h"
#include "TechWin.h"
#include "TempVerific.h"
#include "TForm.h"
#include "vesk_serial.h"

namespace {

// A window of the fixed order: how to make it, and how to reach and clear its global.
struct FormSlot {
    void (*create)();
    QWidget *(*get)();
    void (*clear)();
};

// The global's address is a template argument, so each lambda captures nothing and converts to a
// plain function pointer.
template <class Form, Form **Global>
FormSlot Slot()
{
    return {
        [] { *Global = new Form(); },
        []() -> QWidget * { return *Global; },
        [] { *Global = nullptr; },
    };
}

const std::vector<FormSlot> &Order()
{
    // Built once, on first use; entry order is construction order, and its reverse is destruction
    // order.
    static const std::vector<FormSlot> order = {
        Slot<TFrm_HM_Log, &Frm_HM_Log>(),
        Slot<TFrm_RTC, &Frm_RTC>(),
        Slot<TFrm_ExtInt, &Frm_ExtInt>(),
        Slot<TFrm_BroadSet, &Frm_BroadSet>(),
        Slot<TFrm_IrDA_Cfg, &Frm_IrDA_Cfg>(),
        Slot<TFrm_CalendarLog, &Frm_CalendarLog>(),
        Slot<TFrm_AlarmLog, &Frm_AlarmLog>(),
        Slot<TFrm_Password, &Frm_Password>(),
        Slot<TFrm_PswChange, &Frm_PswChange>(),
        Slot<TFrm_Other, &Frm_Other>(),
        Slot<TFrm_About, &Frm_About>(),
        Slot<TFrm_TechWin, &Frm_TechWin>(),
        Slot<TFrm_EI_Cfg, &Frm_EI_Cfg>(),
        Slot<TFrm_HM_Cfg, &Frm_HM_Cfg>(),
        Slot<TFrm_SnsCfg, &Frm_SnsCfg>(),
        Slot<TFrm_Remote, &Frm_Remote>(),
        Slot<TFrm_NBFi_Cfg, &Frm_NBFi_Cfg>(),
        Slot<TFrm_IR_Adapter, &Frm_IR_Adapter>(),
        Slot<TFrm_eFuse_Blw, &Frm_eFuse_Blw>(),
        Slot<TFrm_ModBus_Cfg, &Frm_ModBus_Cfg>(),
        Slot<TFrm_HelpFile, &Frm_HelpFile>(),
        Slot<TFrm_Flow, &Frm_Flow>(),
        Slot<TFrm_InterfSel, &Frm_InterfSel>(),
        Slot<TFrm_TempVerific, &Frm_TempVerific>(),
        Slot<TFrm_LoRaWAN_Cfg, &Frm_LoRaWAN_Cfg>(),
        Slot<TFrm_DevSrch, &Frm_DevSrch>(),
        Slot<TFrm_SoftCfg, &Frm_SoftCfg>(),
        Slot<TFrm_LocalSet, &Frm_LocalSet>(),
        Slot<TFrm_FlowVerific, &Frm_FlowVerific>(),
        Slot<TFrm_PlsChk, &Frm_PlsChk>(),
        Slot<TFrm_RFPktLog, &Frm_RFPktLog>(),
    };
    return order;
}

} // namespace

void CreateForms()
{
    // DestroyForms nulls every global, so a later call builds a fresh set.
    if (Frm_HM_Log)
        return;   // the windows exist once each
    for (const FormSlot &slot : Order())
        slot.create();
    tk::SetMainForm(Frm_HM_Log);
    // In the order of construction, which is the order above.
    tk::RunCreateHandlers();
}

QList<QWidget *> FormsInOrder()
{
    QList<QWidget *> forms;
    for (const FormSlot &slot : Order())
        if (QWidget *form = slot.get())
            forms.append(form);
    return forms;
}

void DestroyForms()
{
    // No port event may reach a window that is gone.
    TCustomSerialPort::CloseAllPorts();
    const auto &order = Order();
    // Walking backwards deletes every window before the ones built ahead of it. Frm_HM_Log
    // therefore goes last and is still reachable while the other destructors run.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        delete it->get();
        it->clear();
    }
    // The main-form pointer is cleared once the main window it named is deleted.
    tk::SetMainForm(nullptr);
}

#include "Forms.h"

#include <vector>

#include "HM_Log_Main.h"
#include "TForm.h"

namespace {

// A window of the fixed order: how to make it, and how to reach and clear its global.
struct FormSlot {
    void (*create)();
    QWidget *(*get)();
    void (*clear)();
    void (*runCreate)();
};

template <class Form, Form **Global>
FormSlot Slot()
{
    return {
        [] { *Global = new Form(); },
        []() -> QWidget * { return *Global; },
        [] { *Global = nullptr; },
        [] { (*Global)->FormCreate(); },
    };
}

const std::vector<FormSlot> &Order()
{
    static const std::vector<FormSlot> order = {
        Slot<TFrm_HM_Log, &Frm_HM_Log>(),
    };
    return order;
}

} // namespace

void CreateForms()
{
    for (const FormSlot &slot : Order())
        slot.create();
    tk::SetMainForm(Frm_HM_Log);
    for (const FormSlot &slot : Order())
        slot.runCreate();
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
    const auto &order = Order();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        delete it->get();
        it->clear();
    }
    tk::SetMainForm(nullptr);
}

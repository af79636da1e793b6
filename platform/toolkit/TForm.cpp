#include "TForm.h"

#include "Bind.h"
#include "Dialogs.h"
#include "Scale.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

namespace tk {

namespace {

QPointer<QWidget> &mainForm()
{
    static QPointer<QWidget> form;
    return form;
}

// The window last activated within the program: switching to another program and back is
// no activation of a window.
QPointer<QWidget> &lastActive()
{
    static QPointer<QWidget> form;
    return form;
}

struct CreateEntry {
    QPointer<QObject> window;
    std::function<void()> create;
    bool done = false;
};

std::vector<CreateEntry> &createEntries()
{
    static std::vector<CreateEntry> entries;
    return entries;
}

void Register(QObject *window, std::function<void()> create)
{
    createEntries().push_back({window, std::move(create), false});
}

bool BecameActive(QWidget *window)
{
    if (lastActive() == window)
        return false;
    lastActive() = window;
    return true;
}

void NoDefaultButtons(QWidget *window)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// Enter clicks the focused button, though no button is a default button. Returns whether the
// key was an Enter or Esc, which the window then ignores.
bool EnterOrEscape(QWidget *window, QKeyEvent *e)
{
    const int key = e->key();
    if (key != Qt::Key_Enter && key != Qt::Key_Return && key != Qt::Key_Escape)
        return false;
    e->ignore();
    if (key == Qt::Key_Escape)
        return true;
    if (auto *button = qobject_cast<QPushButton *>(window->focusWidget());
        button && button->isEnabled() && button->isVisible()) {
        e->accept();
        button->click();
    }
    return true;
}

// The top-left corner that keeps a frame inside the screen's area, so that its title bar and
// close box can be reached; a frame larger than the area keeps its left or top edge there.
QPoint InsideScreen(const QRect &frame, const QRect &area)
{
    const int left = std::max(std::min(frame.left(), area.right() + 1 - frame.width()), area.left());
    const int top = std::max(std::min(frame.top(), area.bottom() + 1 - frame.height()), area.top());
    return {left, top};
}

// A scroll area in the window itself (a combo box's drop-down list is a window of its own), or
// a widget that holds one.
bool HoldsTable(QWidget *widget, const QWidget *window)
{
    const auto inWindow = [window](const QAbstractScrollArea *area) { return area->window() == window; };
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget); area && inWindow(area))
        return true;
    const auto areas = widget->findChildren<QAbstractScrollArea *>();
    return std::any_of(areas.begin(), areas.end(), inWindow);
}

// Layouts keep their items' size hints: each level up to the window is told of the change.
void SetLeastWidth(QWidget *widget, int width, const QWidget *window)
{
    widget->setMinimumWidth(width);
    for (QWidget *w = widget; w && w != window; w = w->parentWidget())
        w->updateGeometry();
}

} // namespace

void SetMainForm(QWidget *form)
{
    mainForm() = form;
}

QWidget *MainForm()
{
    return mainForm();
}

void RunCreateHandlers()
{
    std::erase_if(createEntries(), [](const CreateEntry &e) { return e.window.isNull(); });
    // Indexes, since a creation handler may construct further windows.
    for (size_t i = 0; i < createEntries().size(); ++i) {
        CreateEntry &entry = createEntries()[i];
        if (entry.done || entry.window.isNull())
            continue;
        entry.done = true;
        auto create = entry.create;
        Guarded(create);
    }
}

// ---- TForm

TForm::TForm(QWidget *parent) : QDialog(parent)
{
    Register(this, [this] { FormCreate(); });
}

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    modal_ = true;
    exec();
    modal_ = false;
    return modalResult_;
}

int TForm::ModalResult() const
{
    return modalResult_;
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modal_ && isVisible())
        done(result);
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Close()
{
    if (isVisible())
        close();
}

void TForm::SetPlacement(Placement placement)
{
    placement_ = placement;
}

void TForm::SetClientSize(int width, int height)
{
    ResizeClient(Scaled(width), Scaled(height));
}

void TForm::SetClientWidth(int width)
{
    ResizeClient(Scaled(width), height());
}

void TForm::SetClientHeight(int height)
{
    ResizeClient(width(), Scaled(height));
}

void TForm::ResizeClient(int width, int height)
{
    const QSize least = minimumSizeHint();
    resize(std::max(width, least.width()), std::max(height, least.height()));
}

void TForm::InitControls()
{
    NoDefaultButtons(this);
}

void TForm::ApplyPlacement()
{
    QWidget *main = MainForm();
    if (placement_ == Placement::Layout || !main || main == this)
        return;
    const QRect mainFrame = main->frameGeometry();
    const QRect area = main->screen()->availableGeometry();
    const int statusRoom = Scaled(45);
    FitIntoWidth(area.width());
    if (placement_ == Placement::BelowMain)
        FitAboveMainBottom(mainFrame.bottom() + 1 - statusRoom - area.top());
    const QRect own = frameGeometry();
    const int left = mainFrame.left() + (mainFrame.width() - own.width()) / 2;
    int top = own.top();
    if (placement_ == Placement::BelowMain)
        top = mainFrame.top() + mainFrame.height() - own.height() - statusRoom;
    else if (placement_ == Placement::Centred)
        top = mainFrame.top() + (mainFrame.height() - own.height()) / 2;
    move(InsideScreen(QRect(QPoint(left, top), own.size()), area));
}

// The rule keeps the main window's status bar in view under the window, where a read shows its
// errors and its end. A window too tall for the room above that line is shortened to fit (its
// tables scroll), down to its layout's least height; only below that does it cover the status
// bar. Given more room later, it gets back the height it had.
void TForm::FitAboveMainBottom(int room)
{
    if (!layout())
        return;
    const int frame = frameGeometry().height() - height();
    const int wanted = fittedHeight_ >= 0 && height() == fittedHeight_ ? heightBeforeFit_ : height();
    const int fitted = std::max(std::min(wanted, room - frame), minimumSizeHint().height());
    fittedHeight_ = fitted < wanted ? fitted : -1;
    heightBeforeFit_ = wanted;
    if (fitted != height())
        resize(width(), fitted);
}

// A window wider than the screen would keep buttons and its close box out of reach. Its tables,
// and the pages that hold them, give up the fixed widths they were given, down to what the rest
// of its layout needs, and scroll sideways. Given room again, it gets back what it had.
void TForm::FitIntoWidth(int room)
{
    if (!layout())
        return;
    int wanted = width();
    if (fittedWidth_ >= 0 && width() == fittedWidth_) {
        wanted = widthBeforeFit_;
        for (const auto &[widget, fixed] : yieldedWidths_)
            if (widget && widget->maximumWidth() == fixed)
                SetLeastWidth(widget, fixed, this);
    }
    yieldedWidths_.clear();
    fittedWidth_ = -1;
    const int frame = frameGeometry().width() - width();
    if (wanted + frame <= room) {
        if (wanted != width())
            resize(wanted, height());
        return;
    }
    for (QWidget *widget : findChildren<QWidget *>()) {
        const int fixed = widget->minimumWidth();
        if (fixed == 0 || fixed != widget->maximumWidth())
            continue;
        if (!HoldsTable(widget, this))
            continue;
        yieldedWidths_.emplace_back(widget, fixed);
        SetLeastWidth(widget, 0, this);
    }
    layout()->activate();
    const int fitted = std::max(room - frame, minimumSizeHint().width());
    if (fitted >= wanted) {
        // The rest of the layout needs the width anyway.
        for (const auto &[widget, fixed] : yieldedWidths_)
            SetLeastWidth(widget, fixed, this);
        yieldedWidths_.clear();
        return;
    }
    fittedWidth_ = fitted;
    widthBeforeFit_ = wanted;
    resize(fitted, height());
}

bool TForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && BecameActive(this)) {
        const bool handled = QDialog::event(e);
        ApplyPlacement();
        Guarded([this] { FormActivate(); });
        return handled;
    }
    return QDialog::event(e);
}

void TForm::setVisible(bool visible)
{
    // Choosing how a combo box sizes builds its drop-down list, which most windows never open:
    // the layout asks for it (the "adjustToContents" and "adjustToMinimumContentsLength"
    // properties) and it is done when the window first shows, before its layout is laid out.
    if (visible && !combosSized_) {
        combosSized_ = true;
        for (QComboBox *box : findChildren<QComboBox *>()) {
            if (box->property("adjustToContents").toBool())
                box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            else if (box->property("adjustToMinimumContentsLength").toBool())
                box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        }
    }
    QDialog::setVisible(visible);
}

void TForm::showEvent(QShowEvent *e)
{
    if (!e->spontaneous()) {
        shown_ = true;
        // Buttons added after InitControls, and QDialog's own choice of a default on show.
        NoDefaultButtons(this);
    }
    QDialog::showEvent(e);
}

void TForm::hideEvent(QHideEvent *e)
{
    // Shown again later, the window is activated anew.
    if (!e->spontaneous() && lastActive() == this)
        lastActive() = nullptr;
    QDialog::hideEvent(e);
}

void TForm::keyPressEvent(QKeyEvent *e)
{
    // No default or cancel button: QDialog's own handling of these keys is left out.
    if (!EnterOrEscape(this, e))
        QDialog::keyPressEvent(e);
}

void TForm::done(int r)
{
    // A window closed by its close box or by Close() ends with Cancel.
    const int result = r == QDialog::Rejected ? int(mrCancel) : r;
    modalResult_ = result;
    if (shown_) {
        shown_ = false;
        Guarded([this] { FormClose(); });
    }
    QDialog::done(result);
}

// ---- TMainForm

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    Register(this, [this] { FormCreate(); });
}

void TMainForm::SetClientSize(int width, int height)
{
    // The client area lies below the menu bar.
    const QWidget *menu = menuWidget();
    const int menuHeight = menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
    resize(Scaled(width), Scaled(height) + menuHeight);
}

void TMainForm::InitControls()
{
    NoDefaultButtons(this);
}

bool TMainForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && BecameActive(this)) {
        const bool handled = QMainWindow::event(e);
        Guarded([this] { FormActivate(); });
        return handled;
    }
    return QMainWindow::event(e);
}

void TMainForm::keyPressEvent(QKeyEvent *e)
{
    if (!EnterOrEscape(this, e))
        QMainWindow::keyPressEvent(e);
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    Guarded([this] { FormClose(); });
    QMainWindow::closeEvent(e);
    // Closing the main window ends the program, whatever other windows are open. Outside any
    // event loop (nothing runs yet) there is nothing to leave, and Qt would refuse every later
    // loop after an exit.
    if (e->isAccepted() && MainForm() == this && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace tk

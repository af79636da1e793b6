// The program's windows on Qt. A window is a TForm (a QDialog) or, for the main window, a
// TMainForm; both keep these rules once for every window:
// - no button is a default button, Enter and Esc do nothing unless the window binds them,
//   except that Enter clicks the button that has the focus;
// - FormCreate runs once, after every window object has been constructed (RunCreateHandlers);
// - FormActivate runs when the window becomes the active window, after the placement rule;
// - FormClose runs once however a shown window ends (Close, the close box, a modal result);
// - combo boxes: a layout states its selection (currentIndex -1 for none); boxes filled from
//   code go through FillCombo / AddComboItem (Controls.h), which select nothing; a box whose
//   layout sets the dynamic property "adjustToContents" sizes itself to its items from the
//   window's first showing on.
#pragma once
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <utility>
#include <vector>

namespace tk {

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    virtual void FormCreate() {}
    virtual void FormActivate() {}
    virtual void FormClose() {}

    // Shows the window modally; returns its modal result (tk::ModalResultValue).
    int ShowModal();
    int ModalResult() const;
    void SetModalResult(int result);   // a non-zero result ends a modal window
    void Show();                       // non-modal
    void Close();

    // Windows placed relative to the main window when activated: top = main top + main
    // height - own height - 45 (scaled, Scale.h), left centred on the main window. LeftOnly places only the left.
    // Centred puts the window's middle on the main window's middle (modal dialogs that have it).
    // A window wider than the screen's available area is first narrowed to it, its tables
    // scrolling sideways; the result is moved inside that area.
    enum class Placement { Layout, BelowMain, LeftOnly, Centred };
    void SetPlacement(Placement placement);

    // Client-area size in the program's pixels (scaled, Scale.h), never below what the
    // window's layout needs to show every control it has on show in full. Setting one side
    // keeps the other as it is on screen.
    void SetClientSize(int width, int height);
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // Applies the toolkit rules to the controls made by setupUi; call at the end of the constructor.
    void InitControls();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;
private:
    void ResizeClient(int width, int height);   // screen pixels
    void ApplyPlacement();
    void FitAboveMainBottom(int room);
    void FitIntoWidth(int room);
    Placement placement_ = Placement::Layout;
    int fittedHeight_ = -1;      // the height a fit gave, while the window keeps it
    int heightBeforeFit_ = 0;
    int fittedWidth_ = -1;       // the same for the width
    int widthBeforeFit_ = 0;
    std::vector<std::pair<QPointer<QWidget>, int>> yieldedWidths_;   // fixed widths a fit let go
    int modalResult_ = 0;
    bool shown_ = false;   // shown and not yet closed: FormClose is still due
    bool modal_ = false;   // inside ShowModal
    bool combosSized_ = false;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    virtual void FormCreate() {}
    virtual void FormActivate() {}
    virtual void FormClose() {}
    void SetClientSize(int width, int height);   // the program's pixels, scaled
    void InitControls();
protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

// The main window, for the placement rule; set by the program entry.
void SetMainForm(QWidget *mainForm);
QWidget *MainForm();

// Runs FormCreate of every window constructed so far whose creation handler has not run yet,
// in the order of construction; an exception in one goes to the error dialog and the rest
// still run.
void RunCreateHandlers();

} // namespace tk

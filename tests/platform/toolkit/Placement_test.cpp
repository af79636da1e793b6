// Windows placed relative to the main window when they become active, on a 1280x1024 screen.
#include "ChildRun.h"
#include "Scale.h"
#include "StringGrid.h"
#include "TForm.h"

#include <QGuiApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

using namespace tk;
using toolkit_test::InChildRun;
using toolkit_test::RunInChildOnScreen;

// Lets gtest print a QPoint as (x, y) in failure messages, since QPoint and this overload are both
// in the global namespace.
void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

namespace {

// Counts activations and records the frame's top-left from inside FormActivate, so a test can wait
// for exactly one activation and compare where the handler saw the window with where it ended up.
class Placed : public TForm {
public:
    void FormActivate() override
    {
        ++activations;
        activatedAt = frameGeometry().topLeft();
    }
    int activations = 0;
    QPoint activatedAt;
};

// What the main window's rule gives: left centred on the main window, top below it.
int CentredLeft(const QRect &main, const QSize &own)
{
    // Integer division truncates, so with a main left of 240 and width 800, a 300-wide window gets
    // 240 + 250 = 490, and a window wider than the main window gets a negative offset that moves
    // it left of the main window's edge.
    return main.left() + (main.width() - own.width()) / 2;
}

int BelowTop(const QRect &main, const QSize &own)
{
    // Puts the window's bottom Scaled(45) above the main window's bottom; at scale 1, a main top
    // of 170 and height 630 with an own height of 200 gives 170 + 630 - 200 - 45 = 555, so the
    // bottom edge is at 755, 45 above 800.
    return main.top() + main.height() - own.height() - Scaled(45);
}


// A log window: a table that scrolls over its buttons, 600 pixels tall as the program sizes it
// (scaled).
class TallLog : public Placed {
public:
    // The test later expects log.height() to equal Scaled(kHeight), so SetClientSize takes
    // unscaled program pixels and scales them itself.
    TallLog()
    {
        auto *layout = new QVBoxLayout(this);
        grid = new StringGrid;
        grid->SetColCount(3);
        grid->SetRowCount(200);
        layout->addWidget(grid);
        layout->addWidget(new QPushButton(QStringLiteral("Читать")));
        SetPlacement(Placement::BelowMain);
        SetClientSize(600, kHeight);
    }
    static constexpr int kHeight = 600;
    StringGrid *grid;
};

// Shared body for the two screen sizes: one TallLog is reused across every case, its activation
// count reset each time, while the main window is moved and resized per case.
void TallWindowsKeepTheStatusBarInView()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TMainForm main;
    SetMainForm(&main);
    TallLog log;
    // The smallest height the layout allows; the third branch below expects the window to stop at
    // exactly this height.
    const int least = log.minimumSizeHint().height();
    ASSERT_LT(least, 300);

    const struct {
        const char *name;
        int height;    // the main window's client height
        // A top of -1 is only resolved after the window is exposed, because the move needs the
        // real frame height.
        int top;       // its top, -1 for the bottom of the screen
    } cases[] = {
        {"main at the top", 420, 0},
        {"main in the middle", 420, (area.height() - 420) / 2},
        {"main at the bottom", 420, -1},
        {"a short main at the top", 150, 0},
        {"main at the top again", 420, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        main.setGeometry(100, c.top, 900, c.height);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Sets the frame's bottom on the area's last row: with an area bottom of 1023 and a frame
        // height of 460, y = 1024 - 460 = 564.
        if (c.top < 0)
            main.move(100, area.bottom() + 1 - main.frameGeometry().height());
        const QRect m = main.frameGeometry();
        // The frame height available above the line Scaled(45) over the main frame's bottom; with
        // m.bottom() at 699, scale 1 and an area top of 0, that is 700 - 45 = 655.
        const int room = m.bottom() + 1 - Scaled(45) - area.top();

        log.activations = 0;
        log.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.activations == 1; }));
        const QRect own = log.frameGeometry();
        // The title bar and borders, taken as the difference between the frame height and the
        // client height.
        const int frame = own.height() - log.height();
        // With a room of 655 and a frame of 30, 625 >= 600 keeps the full client height; a smaller
        // room shortens the frame to exactly the room; below the layout's minimum the window stays
        // at that minimum and is pinned to the area's top.
        if (room - frame >= Scaled(TallLog::kHeight)) {
            EXPECT_EQ(log.height(), Scaled(TallLog::kHeight));
        } else if (room - frame >= least) {
            EXPECT_EQ(own.height(), room);   // shortened to the room there is
        } else {
            EXPECT_EQ(log.height(), least);   // no shorter: it covers the status bar
            EXPECT_EQ(own.top(), area.top());
        }
        // Unless the window had to stop at its minimum, its frame bottom lands exactly Scaled(45)
        // above the main frame's bottom.
        if (room - frame >= least)
            EXPECT_EQ(own.bottom() + 1, m.bottom() + 1 - Scaled(45));   // the status bar shows beneath
        EXPECT_GE(own.top(), area.top());
        // In every branch the grid still shows at least its heading row and three data rows.
        EXPECT_GE(log.grid->height(), 4 * log.grid->DefaultRowHeight());   // heading and 3 rows
        // Closing and hiding resets both windows, so the next case shows a hidden log again and
        // sees a fresh activation.
        log.Close();
        main.hide();
    }
    // Cleared while main is still alive, before it goes out of scope.
    SetMainForm(nullptr);
}

// A log window whose table the program gives a fixed width, as the log windows' menu items do,
// with a row of buttons under it.
class WideLog : public Placed {
public:
    // Twelve columns of 110 program pixels under a grid layout, with four buttons in the row
    // beneath spanning the grid's four layout columns.
    explicit WideLog(Placement placement)
    {
        auto *layout = new QGridLayout(this);
        grid = new StringGrid;
        grid->SetColCount(12);
        for (int col = 0; col < 12; ++col)
            grid->SetColWidths(col, 110);
        grid->SetRowCount(50);
        layout->addWidget(grid, 0, 0, 1, 4);
        const char *captions[] = {"Читать", "Остановить", "Сохранить", "Очистка всех журналов"};
        for (int i = 0; i < 4; ++i) {
            buttons[i] = new QPushButton(QString::fromUtf8(captions[i]));
            layout->addWidget(buttons[i], 1, i);
        }
        SetPlacement(placement);
    }
    // setFixedWidth takes screen pixels, so it needs Scaled explicitly; SetClientSize takes
    // program pixels: the table width plus 8, by a client height of 400.
    void Give(int tableWidth)
    {
        grid->setFixedWidth(Scaled(tableWidth));
        SetClientSize(tableWidth + 8, 400);
    }
    StringGrid *grid;
    QPushButton *buttons[4];
};

// Maps the widget's origin to screen coordinates and checks that its whole rectangle lies inside
// the area.
bool ShownWithin(const QWidget *w, const QRect &area)
{
    return area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

} // namespace

TEST(Placement, WiderThanTheScreenNarrowedToItWithItsTableScrolling)
{
    // In the parent process the test only starts a child on a 1280x1024 screen and returns; the
    // body below runs in the child.
    if (!InChildRun()) {
        RunInChildOnScreen(1280, 1024);
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TMainForm main;
    SetMainForm(&main);
    main.setGeometry(240, 200, 800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // A failing ASSERT inside this lambda returns from the lambda only, not from the test, so the
    // calling case carries on.
    const auto showAndPlace = [](WideLog &log) {
        log.activations = 0;
        log.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.activations == 1; }));
    };
    // Each fits flag is checked against the real arithmetic at 198; "fits: just" divides by the
    // scale factor so that its scaled width comes to about 1200 screen pixels.
    const struct {
        const char *name;
        TForm::Placement placement;
        int tableWidth;   // as the program gives it
        bool fits;
    } cases[] = {
        {"fits: below the main window", TForm::Placement::BelowMain, 900, true},
        {"fits: just", TForm::Placement::BelowMain, int(1200 / ScaleFactor()), true},
        {"too wide: below the main window", TForm::Placement::BelowMain, 1400, false},
        {"too wide: centred", TForm::Placement::Centred, 1800, false},
        {"too wide: left only", TForm::Placement::LeftOnly, 1500, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WideLog log(c.placement);
        log.Give(c.tableWidth);
        const QSize given = log.size();
        // Adds the main window's frame width over its client width to the log's given width, which
        // assumes both windows carry the same borders.
        ASSERT_EQ(given.width() + main.frameGeometry().width() - main.width() <= area.width(), c.fits);
        showAndPlace(log);
        const QRect own = log.frameGeometry();
        EXPECT_TRUE(area.contains(own)) << own.left() << " " << own.right();
        for (QPushButton *button : log.buttons)
            EXPECT_TRUE(ShownWithin(button, area)) << button->text().toStdString();
        if (c.fits) {
            EXPECT_EQ(log.size(), given);
            EXPECT_EQ(log.grid->width(), Scaled(c.tableWidth));
            EXPECT_EQ(own.left(), CentredLeft(main.frameGeometry(), own.size()));
        } else {
            // Too wide: the frame is narrowed to exactly the area's width at its left edge, keeps
            // its height, and the grid scrolls horizontally instead of losing columns.
            EXPECT_EQ(own.width(), area.width());
            EXPECT_EQ(own.left(), area.left());
            EXPECT_EQ(log.height(), given.height());
            EXPECT_TRUE(ShownWithin(log.grid, area));
            EXPECT_GT(log.grid->horizontalScrollBar()->maximum(), 0);   // the rest scrolls into view
            // Shown again as it stands, it keeps the fit; given a table that fits, the window
            // gets its given size back.
            log.Close();
            // Shown again without changes, the narrowed window gets the same frame geometry back.
            showAndPlace(log);
            EXPECT_EQ(log.frameGeometry(), own);
            log.Close();
            // Once the table fits, the next show restores the given size instead of keeping the
            // narrowed one.
            log.Give(900);
            const QSize smaller = log.size();
            showAndPlace(log);
            EXPECT_EQ(log.size(), smaller);
            EXPECT_EQ(log.grid->width(), Scaled(900));
        }
        log.Close();
    }
    SetMainForm(nullptr);
}

TEST(Placement, TallWindowsKeepTheStatusBarInViewOn1280x1024)
{
    if (!InChildRun()) {
        RunInChildOnScreen(1280, 1024);
        return;
    }
    TallWindowsKeepTheStatusBarInView();
}

// Runs the same body on a second screen size, which is shorter than the first.
TEST(Placement, TallWindowsKeepTheStatusBarInViewOn1366x768)
{
    if (!InChildRun()) {
        RunInChildOnScreen(1366, 768);
        return;
    }
    TallWindowsKeepTheStatusBarInView();
}

TEST(Placement, RelativeToTheMainWindowAndInsideTheScreen)
{
    if (!InChildRun()) {
        RunInChildOnScreen(1280, 1024);
        return;
    }

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The expectations below use the literal 1280 and 1024, so the available area must cover the
    // whole screen.
    ASSERT_EQ(area, QRect(0, 0, 1280, 1024));
    TMainForm main;
    SetMainForm(&main);

    using Expect = std::function<QPoint(const QRect &main, const QSize &own)>;
    // The main and own sizes are client areas while the expected positions use frame geometry, so
    // each case computes its expectation at run time; in "past the right edge", centring a
    // 900-wide window on a 470-wide main window at 800 would put its left near 585 and its right
    // past 1280, so it is moved to end at the screen's edge.
    const struct {
        const char *name;
        QRect main;         // client area
        TForm::Placement placement;
        QSize own;          // client area
        QPoint layout;      // where the window stands before it is placed
        Expect expect;      // the frame's top-left
    } cases[] = {
        {"below, inside the screen", {240, 200, 800, 600}, TForm::Placement::BelowMain, {300, 200}, {7, 9},
         [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), BelowTop(m, o)); }},
        {"left only keeps the top", {240, 200, 800, 600}, TForm::Placement::LeftOnly, {300, 200}, {7, 9},
         [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), 9); }},
        {"taller than the room above: title bar at the top", {240, 200, 800, 600},
         TForm::Placement::BelowMain, {700, 850}, {7, 9},
         [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), 0); }},
        {"wider than the screen: left edge", {240, 200, 800, 600}, TForm::Placement::BelowMain,
         {1400, 500}, {7, 9}, [](const QRect &m, const QSize &o) { return QPoint(0, BelowTop(m, o)); }},
        {"higher than the screen: top edge", {240, 200, 800, 600}, TForm::Placement::BelowMain,
         {600, 1100}, {7, 9}, [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), 0); }},
        {"past the right edge", {800, 100, 470, 500}, TForm::Placement::BelowMain, {900, 300}, {7, 9},
         [](const QRect &m, const QSize &o) { return QPoint(1280 - o.width(), BelowTop(m, o)); }},
        {"centred both ways", {240, 200, 800, 600}, TForm::Placement::Centred, {300, 200}, {7, 9},
         [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), m.top() + (m.height() - o.height()) / 2); }},
        {"left only, below the bottom", {240, 200, 800, 600}, TForm::Placement::LeftOnly, {300, 200},
         {7, 1000}, [](const QRect &m, const QSize &o) { return QPoint(CentredLeft(m, o), 1024 - o.height()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        main.setGeometry(c.main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        Placed w;
        w.SetPlacement(c.placement);
        w.SetClientSize(c.own.width(), c.own.height());
        w.move(c.layout);
        w.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.activations == 1; }));
        const QRect own = w.frameGeometry();
        // The placed window's borders match the main window's.
        EXPECT_EQ(own.size() - w.size(), main.frameGeometry().size() - main.size());
        EXPECT_EQ(own.topLeft(), c.expect(main.frameGeometry(), own.size()));
        EXPECT_TRUE(own.top() >= 0 && own.left() >= 0);
        // The handler sees the window already placed.
        EXPECT_EQ(w.activatedAt, own.topLeft());
        w.Close();
    }

    // Without a placement the layout's position stays.
    Placed w;
    // With no SetPlacement call, the position from move() survives Show unchanged.
    w.move(7, 9);
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(7, 9));
    w.Close();
    SetMainForm(nullptr);
}

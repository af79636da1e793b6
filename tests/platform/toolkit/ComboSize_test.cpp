// A combo box whose layout asks how it sizes keeps that sizing once its window shows.
#include "TForm.h"

#include <QComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(ComboSize, LayoutsAdjustToContentsHoldsFromTheFirstShowing)
{
    tk::TForm w;
    auto *layout = new QVBoxLayout(&w);
    auto *fitting = new QComboBox(&w);
    auto *plain = new QComboBox(&w);
    // The adjustToContents property asks the form to keep this box sized to its items; plain has
    // no property.
    fitting->setProperty("adjustToContents", true);
    layout->addWidget(fitting);
    layout->addWidget(plain);
    for (QComboBox *box : {fitting, plain})
        box->addItem(QStringLiteral("short"));
    w.InitControls();
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int before = fitting->sizeHint().width();
    // With one item, both boxes start at the same width.
    EXPECT_EQ(plain->sizeHint().width(), before);
    // Items added after the first showing widen only the box that fits its items.
    for (QComboBox *box : {fitting, plain})
        box->addItem(QStringLiteral("a much longer item than the first one"));
    EXPECT_GT(fitting->sizeHint().width(), before);
    // plain keeps the width it took at the first showing.
    EXPECT_EQ(plain->sizeHint().width(), before);
    w.Close();
}

TEST(ComboSize, MinimumContentsLengthIsAppliedOnTheFirstShowing)
{
    tk::TForm w;
    auto *layout = new QVBoxLayout(&w);
    auto *narrow = new QComboBox(&w);
    narrow->setProperty("adjustToMinimumContentsLength", true);
    narrow->setMinimumContentsLength(6);
    narrow->addItem(QStringLiteral("an item much longer than six characters"));
    layout->addWidget(narrow);
    w.InitControls();
    // Before the first showing, the box sizes to its contents; the minimum-length policy the
    // property asks for is applied only by Show.
    EXPECT_EQ(narrow->sizeAdjustPolicy(), QComboBox::AdjustToContentsOnFirstShow);
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(narrow->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    w.Close();
}

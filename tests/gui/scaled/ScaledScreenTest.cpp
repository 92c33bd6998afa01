// First sizes and places at a scale factor of 2: cut to a small screen, kept where they fit.

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "gui/GuiTestSupport.h"
#include "gui/platform/WindowPlacement.h"
#include "gui/scaled/ScaledScreens.h"

namespace vantle::test {
namespace {

QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

TEST(ScaledScreensTest, PlatformScalesByTwo) {
    QScreen* small = ScreenNamed("laptop");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen(), small);
    EXPECT_EQ(small->devicePixelRatio(), 2.0);
    EXPECT_EQ(small->availableGeometry().size(), kSmallScreen.size() / 2);
}

using ScaledMainWindowTest = MainWindowTest;

TEST_F(ScaledMainWindowTest, FirstWindowFitsTheSmallScreen) {
    Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame->devicePixelRatio(), 2.0);
    // Title bar, menu and status bar all on the screen: the whole frame lies inside the area.
    EXPECT_TRUE(area.contains(frame->frameGeometry())) << frame->frameGeometry().x() << "," << frame->frameGeometry().y()
                                                       << " " << frame->frameGeometry().width() << "x"
                                                       << frame->frameGeometry().height();
    // As much of the first size as fits.
    EXPECT_LT(frame->height(), 559);
    EXPECT_GE(frame->frameGeometry().height(), area.height() - 48);
    // The smallest size the window can be dragged to has come down with it.
    EXPECT_LE(frame->minimumHeight(), frame->height());
    EXPECT_EQ(frame->minimumWidth(), 510);
}

TEST(ScaledPlacementTest, AWindowThatFitsKeepsItsSizeAndIsCentred) {
    QScreen* large = ScreenNamed("monitor");
    ASSERT_NE(large, nullptr);
    QDialog dialog;
    dialog.setScreen(large);
    CenterOnScreen(&dialog, QSize(767, 559));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(767, 559));
    EXPECT_EQ(dialog.screen(), large);
    EXPECT_TRUE(large->availableGeometry().contains(dialog.frameGeometry()));
    // Centred as far as the frame the window manager will draw can be known before it is shown.
    EXPECT_LE((dialog.frameGeometry().center() - large->availableGeometry().center()).manhattanLength(), 32);
}

TEST(ScaledPlacementTest, AWindowTooLargeIsCutAndStaysOnItsScreen) {
    QScreen* small = ScreenNamed("laptop");
    ASSERT_NE(small, nullptr);
    QDialog dialog;
    dialog.setMinimumSize(700, 300);
    CenterOnScreen(&dialog, QSize(900, 300));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = small->availableGeometry();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
    EXPECT_LT(dialog.width(), 640);
    EXPECT_EQ(dialog.height(), 300);
}

}  // namespace
}  // namespace vantle::test

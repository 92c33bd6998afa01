// The toolbar's images are drawn for the device pixel ratio they are shown at.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "gui/app/Commands.h"
#include "gui/app/ToolbarImages.h"
#include "GuiTestSupport.h"

namespace vantle::test {
namespace {

// Pixels of `a` that differ from `b` by more than a little in any channel.
int DifferentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) +
                    std::abs(p.alpha() - q.alpha()) > 48)
                ++count;
        }
    return count;
}

TEST(ToolbarImagesTest, DrawnAtEveryDevicePixelRatio) {
    for (int id : ToolBarCommands()) {
        if (id == 0) continue;
        const QIcon icon = ToolbarImage(id);
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            const QPixmap image = icon.pixmap(kToolbarImageSize, ratio);
            EXPECT_EQ(image.size(), (QSizeF(kToolbarImageSize) * ratio).toSize()) << id << " at " << ratio;
            EXPECT_DOUBLE_EQ(image.devicePixelRatio(), ratio) << id << " at " << ratio;
        }
        // Twice as many pixels in each direction show finer detail than the single-size image
        // stretched: the drawing is made again, not enlarged.
        const QImage twice = icon.pixmap(kToolbarImageSize, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage once = icon.pixmap(kToolbarImageSize, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage stretched = once.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GT(DifferentPixels(twice, stretched), twice.width() * twice.height() / 50) << id;
        // In a menu the image keeps its proportions.
        EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 10)) << id;
        const QPixmap disabled = icon.pixmap(kToolbarImageSize, 2.0, QIcon::Disabled);
        EXPECT_EQ(disabled.size(), QSize(46, 30)) << id;
    }
}

using ToolbarButtonsTest = MainWindowTest;

TEST_F(ToolbarButtonsTest, ButtonsUseTheDrawnImages) {
    Start();
    auto* bar = Find<QToolBar>(frame, QStringLiteral("id59392"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->iconSize(), kToolbarImageSize);
    int buttons = 0;
    for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->defaultAction() == nullptr) continue;
        ++buttons;
        EXPECT_EQ(button->icon().pixmap(kToolbarImageSize, 2.0).size(), QSize(46, 30));
    }
    EXPECT_EQ(buttons, 9);
}

}  // namespace
}  // namespace vantle::test

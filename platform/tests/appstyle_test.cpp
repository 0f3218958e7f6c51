// The application's style draws what the platform's own style draws, the
// overflow button of a menu bar that runs out of room among it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QToolButton>

namespace plat {
namespace {

// QIcon has no comparison of its own, so two icons are compared by the pixels they render at one
// size.
QImage Drawn(const QIcon& icon, int size) {
  return icon.pixmap(size, size).toImage();
}

TEST(AppStyleTest, AMenuBarsOverflowButtonShowsThePlatformStylesIcon) {
  // The cast gives null unless the application runs under a proxy style; its base style is the
  // yardstick for all comparisons below.
  auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  QStyle* platformStyle = style->baseStyle();
  QWidget window;
  auto* bar = new QMenuBar(&window);
  for (const char* title : {"Datei", "Bearbeiten", "Position", "Material", "Berechne", "Umschalten", "Ende"})
    bar->addMenu(QString::fromLatin1(title));
  // Seven titles cannot fit in 90 pixels, which forces the bar to show its overflow button.
  bar->setGeometry(0, 0, 90, 30);
  window.resize(90, 60);
  window.show();
  // Qt gives the button this object name internally; there is no public accessor for it.
  auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  ASSERT_NE(overflow, nullptr);
  EXPECT_TRUE(overflow->isVisible());
  const QIcon shown = overflow->icon();
  const QIcon platformIcon = platformStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.availableSizes(), platformIcon.availableSizes());
  for (int size : {8, 12, 16, 32}) {
    EXPECT_EQ(shown.actualSize(QSize(size, size)), platformIcon.actualSize(QSize(size, size)));
    EXPECT_EQ(Drawn(shown, size), Drawn(platformIcon, size)) << size;
  }
  // A horizontal bar does not show the vertical icon, so the style is asked for it directly.
  EXPECT_EQ(Drawn(style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), 16),
            Drawn(platformStyle->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), 16));
}

}  // namespace
}  // namespace plat

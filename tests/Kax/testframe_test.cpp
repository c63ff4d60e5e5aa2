// The frame every application test stands on: a real X server and real input events.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(KaxTestFrameTest, WidgetsAreShownAndClicked) {
  QPushButton button(QStringLiteral("Press"));
  button.resize(120, 40);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QSignalSpy clicked(&button, &QPushButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton);
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 2);
}

}  // namespace

// The spreadsheet preview's table model and the delegate that draws its cells character by
// character, painted into images.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <memory>

#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/excelitemdelegate.h"

namespace Velmora::Kax::Testing {

namespace cecpreviewmodel_test {

// Default cell size for the painting helpers. Tests that depend on a tight cell pass their own
// numbers, such as 60 by 30 for the text that has to end in dots.
constexpr int kPreviewCellWidth = 120;
constexpr int kPreviewCellHeight = 80;

// A one-cell model holding `text`.
std::unique_ptr<ExcelPreviewModel> PreviewOneCell(const QString& text) {
  auto model = std::make_unique<ExcelPreviewModel>();
  // The braces nest as pages, rows and cells: one page with one row of one cell.
  model->LoadTablePreview({{{text}}});
  return model;
}

// The two colours are fixed so that pixel checks do not depend on the platform's theme. The
// selection test repeats the highlight's numbers, so change both together. State flags are left to
// the caller.
QStyleOptionViewItem PreviewOption(int width = kPreviewCellWidth, int height = kPreviewCellHeight) {
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, width, height);
  option.palette.setColor(QPalette::Highlight, QColor(10, 20, 200));
  option.palette.setColor(QPalette::Text, Qt::black);
  return option;
}

// The image has the cell's size and the cell starts at (0, 0), so image coordinates are cell
// coordinates. The white fill and black pen match the hand-drawn picture of the wide-text test,
// which is compared with this one pixel by pixel.
QImage PreviewPaint(const QModelIndex& index, const QStyleOptionViewItem& option) {
  QImage image(option.rect.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  ExcelItemDelegate delegate;
  delegate.paint(&painter, option, index);
  painter.end();
  return image;
}

// The rows of the image holding a pixel that is not white.
QList<int> PreviewInkRows(const QImage& image) {
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) {
        rows << y;
        // Leaving at the first inked pixel lists a row once. Rows come out in ascending order, so
        // first() and last() are the topmost and lowest ink; grey antialiased pixels count as ink
        // too.
        break;
      }
    }
  }
  return rows;
}

// The advance plus whatever the glyph sticks out on either side. A negative bearing is an overhang
// and widens the result, a positive one adds nothing: advance 10 with bearings -1 and 2 gives 10 +
// 1 - 0 = 11.
int PreviewCharWidth(const QFont& font, QChar c) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(c) - std::min(0, metrics.leftBearing(c)) -
         std::min(0, metrics.rightBearing(c));
}

}  // namespace cecpreviewmodel_test

using namespace cecpreviewmodel_test;

TEST(KaxExcelPreviewModelTest, HeadersCountsAndStackedPages) {
  ExcelPreviewModel empty;
  EXPECT_EQ(empty.rowCount(), 0);
  EXPECT_EQ(empty.columnCount(), 1);
  EXPECT_EQ(empty.headerData(0, Qt::Horizontal).toString(), "A");

  // Column names have no zero digit, so the borders are where a letter is added. There are 26
  // names of one letter and 26 * 26 = 676 of two, which makes section 26 "AA" and section 26 + 676
  // = 702 "AAA".
  const std::pair<int, const char*> names[] = {{0, "A"},   {25, "Z"},   {26, "AA"},  {51, "AZ"},
                                               {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [section, name] : names)
    EXPECT_EQ(empty.headerData(section, Qt::Horizontal).toString(), name);
  EXPECT_EQ(empty.headerData(0, Qt::Vertical).toInt(), 1);
  EXPECT_EQ(empty.headerData(9, Qt::Vertical).toInt(), 10);
  EXPECT_EQ(empty.headerData(3, Qt::Vertical, Qt::BackgroundRole).value<QBrush>().color(),
            QColor(16, 160, 234));
  EXPECT_FALSE(empty.headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());

  ExcelPreviewModel model;
  // The tester listens to the model's signals and aborts on a change that is announced wrongly.
  // Declared after the model, it is destroyed before it.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Pages are stacked: 2 rows from the first and 1 from the second give 3 rows, and the longest
  // row sets the 3 columns. Shorter rows are not filled up, so (1, 1) is a valid index without
  // data.
  model.LoadTablePreview({{{"a", "b"}, {"c"}}, {{"d", "e", "f"}}});
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.index(2, 0).data().toString(), "d");
  EXPECT_EQ(model.index(1, 0).data().toString(), "c");
  EXPECT_FALSE(model.index(1, 1).data().isValid());
  EXPECT_EQ(model.index(0, 1).data(Qt::FontRole).value<QFont>(), QFont());
  EXPECT_FALSE(model.index(0, 1).data(Qt::ToolTipRole).isValid());
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

  // A load replaces everything.
  model.LoadTablePreview({{{"x"}}});
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.columnCount(), 1);
  model.LoadTablePreview({});
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 1);
}

TEST(KaxExcelPreviewModelTest, CellsRowsAndColumnsChange) {
  ExcelPreviewModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QFont bold;
  bold.setBold(true);
  ASSERT_TRUE(model.SetCellData(0, 0, QStringLiteral("abc"), {bold}));
  // Two fonts for a single character: the surplus one must not show up in the list read back
  // below.
  ASSERT_TRUE(model.SetCellData(3, 2, QStringLiteral("z"), {bold, bold}));
  // The rows between keep their numbers without cells.
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_FALSE(model.index(1, 0).data().isValid());
  EXPECT_EQ(model.index(0, 0).data(Qt::FontRole).value<QFont>(), bold);

  // One description per character: the cell's fonts first, the default font for the rest.
  const QVariantList fonts = model.index(0, 0).data(Qt::UserRole).toList();
  ASSERT_EQ(fonts.size(), 3);
  EXPECT_EQ(fonts[0].toString(), bold.toString());
  EXPECT_EQ(fonts[1].toString(), QFont().toString());
  EXPECT_EQ(model.index(3, 2).data(Qt::UserRole).toList().size(), 1);
  // Cell (0, 0) had a bold font until here. The load has to drop it along with the text, so the
  // new character reports the default font.
  model.LoadTablePreview({{{"a", "b", "c"}}});
  const QVariantList plain = model.index(0, 0).data(Qt::UserRole).toList();
  ASSERT_EQ(plain.size(), 1);
  EXPECT_EQ(plain[0].toString(), QFont().toString());

  model.LoadTablePreview({{{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}});
  ASSERT_TRUE(model.removeRows(0, 2));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), "g");
  // The cells of removed columns go, and those to their right move left.
  ASSERT_TRUE(model.removeColumns(0, 2));
  EXPECT_EQ(model.columnCount(), 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), "i");
  // One column is left, so column 1 is past the end and the removal is refused.
  EXPECT_FALSE(model.removeColumns(1, 1));
}

TEST(KaxExcelItemDelegateTest, LinesAreCentredAsABlock) {
  const auto model = PreviewOneCell(QStringLiteral("a\n\nb"));
  const QStyleOptionViewItem option = PreviewOption();
  const QImage image = PreviewPaint(model->index(0, 0), option);
  const QFontMetrics metrics{QFont()};
  const int a = metrics.boundingRect(QChar('a')).height();
  const int b = metrics.boundingRect(QChar('b')).height();
  const int spacing = ExcelItemDelegate::kLineSpacing;
  // Lines are measured by their glyphs' tight boxes, and the 0 stands for the empty line. The
  // extra spacing is taken off because it is added again before the first baseline. With a = 6, b
  // = 10 and a spacing of 3 in a cell 80 high, the block is 22, top is 29 - 3 = 26 and the
  // baselines are 35 and 51, so the block covers 32 - 3 = 29 to 51, centred on 40.
  const int top = (option.rect.height() - (a + spacing + 0 + spacing + b)) / 2 - spacing;
  const int firstBaseline = top + a + spacing;
  const int lastBaseline = firstBaseline + spacing + b + spacing;
  // Ink sits just above each baseline and nowhere below the last one or far above the first.
  const QList<int> ink = PreviewInkRows(image);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(ink.contains(firstBaseline - 1)) << firstBaseline;
  EXPECT_TRUE(ink.contains(lastBaseline - 1)) << lastBaseline;
  EXPECT_LT(ink.last(), lastBaseline + 1);
  EXPECT_GE(ink.first(), firstBaseline - a - 1);
  // No ink between the first line and the second's top: the empty line adds only spacing.
  for (int y = firstBaseline + 1; y < lastBaseline - b; ++y) EXPECT_FALSE(ink.contains(y)) << y;

  ExcelItemDelegate delegate;
  const QSize hint = delegate.sizeHint(option, model->index(0, 0));
  // The hint uses the same block height as the painting, plus 4. The text is narrower than the
  // cell, so the width stays the cell's.
  EXPECT_EQ(hint.height(), a + spacing + spacing + b + 4);
  EXPECT_EQ(hint.width(), option.rect.width());
}

TEST(KaxExcelItemDelegateTest, WideTextEndsInDotsAtTheEdge) {
  const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  const auto model = PreviewOneCell(text);
  const int width = 60;
  const QStyleOptionViewItem option = PreviewOption(width, 30);
  const QImage drawn = PreviewPaint(model->index(0, 0), option);

  // The same picture drawn by hand: the characters that fit with their successor, then "...".
  const QFont font;
  // The tallest glyph of the whole text counts, including those cut off later. With one line the
  // spacing cancels out: a height of 12 puts the baseline at 9 + 12 = 21.
  int lineHeight = 0;
  for (QChar c : text) lineHeight = std::max(lineHeight, QFontMetrics(font).boundingRect(c).height());
  const int baseline = (30 - lineHeight) / 2 + lineHeight;
  QImage expected(drawn.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    painter.setClipRect(option.rect);
    painter.setPen(Qt::black);
    painter.setFont(font);
    int x = 0;
    int cut = -1;
    for (int j = 0; j < text.size(); ++j) {
      const int w = PreviewCharWidth(font, text[j]);
      // A character is drawn when the one after it fits too; the last needs room for itself alone.
      // With characters 9 wide, the one at x = 45 ends at 54 but its successor would end at 63 >
      // 60, so the dots start at 45. Their own width is not checked, and the clip cuts what runs
      // over.
      const bool fits =
          x + w <= width && (j + 1 == text.size() || x + w + PreviewCharWidth(font, text[j + 1]) <= width);
      if (!fits) {
        cut = j;
        painter.drawText(QPoint(x, baseline), QStringLiteral("..."));
        break;
      }
      painter.drawText(QPoint(x, baseline), QString(text[j]));
      x += w;
    }
    // Guards the comparison: at least one character was drawn and the dots were reached.
    ASSERT_GT(cut, 0);
  }
  EXPECT_EQ(drawn, expected);

  // Without room for the text, the size hint asks for the widest line and 5 more.
  int full = 0;
  for (QChar c : text) full += PreviewCharWidth(font, c);
  ExcelItemDelegate delegate;
  EXPECT_EQ(delegate.sizeHint(option, model->index(0, 0)).width(), full + 5);
}

TEST(KaxExcelItemDelegateTest, SelectionEmptyCellsAndSizes) {
  const auto model = PreviewOneCell(QStringLiteral("WWW"));
  QStyleOptionViewItem option = PreviewOption();
  // Filling the cell takes both this state and showDecorationSelected; the second half of the test
  // clears just the latter.
  option.state |= QStyle::State_Selected;
  option.showDecorationSelected = true;
  const QImage selected = PreviewPaint(model->index(0, 0), option);
  const QRgb highlight = QColor(10, 20, 200).rgb();
  EXPECT_EQ(selected.pixel(0, 0), highlight);
  // White text smoothed over the highlight mixes blue values of 200 and 255, so no mixture falls
  // below 200. A pixel with less blue would come from a dark pen.
  int white = 0, other = 0;
  for (int y = 0; y < selected.height(); ++y) {
    for (int x = 0; x < selected.width(); ++x) {
      const QRgb p = selected.pixel(x, y);
      if (p == qRgb(255, 255, 255))
        ++white;
      else if (p != highlight && qBlue(p) < 200)
        ++other;
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_EQ(other, 0);

  // Without the decorated selection the cell is not filled and the pen stays black.
  option.showDecorationSelected = false;
  const QImage plain = PreviewPaint(model->index(0, 0), option);
  EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_FALSE(PreviewInkRows(plain).isEmpty());

  ExcelPreviewModel empty;
  empty.SetCellData(0, 0, QString(), {});
  ExcelItemDelegate delegate;
  // An empty text leaves just the 4 of extra height. In a cell of no width, the width becomes the
  // text's 0 plus 5.
  EXPECT_EQ(delegate.sizeHint(PreviewOption(), empty.index(0, 0)), QSize(kPreviewCellWidth, 4));
  EXPECT_EQ(delegate.sizeHint(PreviewOption(0, 0), empty.index(0, 0)), QSize(5, 4));
  EXPECT_TRUE(PreviewInkRows(PreviewPaint(empty.index(0, 0), PreviewOption())).isEmpty());
}

}  // namespace Velmora::Kax::Testing

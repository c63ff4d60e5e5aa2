/*
 * Lays out and draws table cells in which every character can have its own font. Both sizeHint and
 * paint start from Lines, which splits the display text at newlines, pairs each character with a
 * font and measures it, so the reported size and the drawing rest on the same numbers. Fonts come
 * from a cache that the const methods fill as descriptions turn up, and a Line holds bare pointers
 * into it.
 */
#include "Kax/CustomExcelConversion/excelitemdelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace Velmora::Kax {

ExcelItemDelegate::ExcelItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

const QFont* ExcelItemDelegate::FontOf(const QString& description) const {
  // Also the path for characters past the end of the description list, which Lines passes here as
  // an empty string.
  if (description.isEmpty()) return &defaultFont_;
  auto found = fonts_.find(description);
  if (found == fonts_.end()) {
    QFont font;
    font.fromString(description);
    found = fonts_.emplace(description, font).first;
  }
  return &found->second;
}

// The advance leaves out ink that overhangs it, which a negative bearing reports. Advance 8 with
// bearings -1 and -2 gives 8 + 1 + 2 = 11, so slanted glyphs don't run into their neighbours.
int ExcelItemDelegate::CharacterWidth(const QFont& font, QChar character) {
  const QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(character);
  const int left = metrics.leftBearing(character);
  const int right = metrics.rightBearing(character);
  if (left < 0) width -= left;
  if (right < 0) width -= right;
  return width;
}

QVector<ExcelItemDelegate::Line> ExcelItemDelegate::Lines(const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  const QVariantList descriptions = index.data(Qt::UserRole).toList();
  QVector<Line> lines;
  qsizetype offset = 0;
  for (const QString& part : text.split(QLatin1Char('\n'))) {
    Line line;
    line.text = part;
    line.fonts.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
      const qsizetype at = offset + i;
      const QFont* font = FontOf(at < descriptions.size() ? descriptions[at].toString() : QString());
      line.fonts.append(font);
      line.height = std::max(line.height, QFontMetrics(*font).boundingRect(part[i]).height());
      line.width += CharacterWidth(*font, part[i]);
    }
    // The newline takes a slot in the description list too. In "ab\ncd" the second line starts at
    // index 3, not 2.
    offset += part.size() + 1;
    lines.append(std::move(line));
  }
  return lines;
}

QSize ExcelItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVector<Line> lines = Lines(index);
  // Starting one spacing below zero leaves gaps between lines only: two lines of height 10 give -5
  // + 15 + 15 = 25.
  int height = -lineSpacing_;
  int widest = 0;
  for (const Line& line : lines) {
    height += lineSpacing_ + line.height;
    widest = std::max(widest, line.width);
  }
  const int width = option.rect.width() > widest ? option.rect.width() : widest + 5;
  return {width, height + 4};
}

void ExcelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QVector<Line> lines = Lines(index);
  painter->save();
  painter->setClipRect(option.rect);
  if (option.showDecorationSelected && (option.state & QStyle::State_Selected)) {
    painter->fillRect(option.rect, option.palette.highlight());
    painter->setPen(Qt::white);
  }
  int textHeight = -lineSpacing_;
  for (const Line& line : lines) textHeight += lineSpacing_ + line.height;
  const int right = option.rect.left() + option.rect.width();
  // The loop adds a spacing before the first line as well, so it is taken off here. A cell 40 high
  // with 25 of text starts at 7 - 5 = 2, and the baselines fall at 17 and 32.
  int y = (option.rect.height() - textHeight) / 2 - lineSpacing_;
  for (const Line& line : lines) {
    y += line.height + lineSpacing_;
    const int baseline = option.rect.top() + y;
    int x = option.rect.left();
    int previous = 0;
    for (qsizetype j = 0; j < line.text.size(); ++j) {
      if (j > 0) x += previous;
      const QFont& font = *line.fonts[j];
      const int width = CharacterWidth(font, line.text[j]);
      bool fits = x + width <= right;
      // Looking one character ahead keeps this character's place free for the dots when the next
      // one would not fit.
      if (fits && j + 1 < line.text.size())
        fits = x + width + CharacterWidth(*line.fonts[j + 1], line.text[j + 1]) <= right;
      if (!fits) {
        painter->setFont(defaultFont_);
        painter->drawText(QPoint(x, baseline), QStringLiteral("..."));
        break;
      }
      painter->setFont(font);
      painter->drawText(QPoint(x, baseline), QString(line.text[j]));
      previous = width;
    }
  }
  painter->restore();
}

}  // namespace Velmora::Kax

#pragma once
// Draws the cells of the spreadsheet preview table character by character, each character in
// the font the model gives for it (Qt::UserRole: one font description per character), the
// lines of a cell centred as a block and `kLineSpacing` pixels apart. A line wider than the
// cell ends in "..." at the first character whose successor would cross the right edge.
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>
#include <unordered_map>

namespace Velmora::Kax {

class ExcelItemDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kLineSpacing = 5;

  explicit ExcelItemDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // One line of a cell: its characters with their fonts, its height and width.
  struct Line {
    QString text;
    QVector<const QFont*> fonts;
    int height = 0;
    int width = 0;
  };

  QVector<Line> Lines(const QModelIndex& index) const;
  // The font a description stands for, parsed once per description.
  const QFont* FontOf(const QString& description) const;
  static int CharacterWidth(const QFont& font, QChar character);

  int lineSpacing_ = kLineSpacing;
  // Its elements keep their addresses as it grows.
  mutable std::unordered_map<QString, QFont> fonts_;
  QFont defaultFont_;
};

}  // namespace Velmora::Kax

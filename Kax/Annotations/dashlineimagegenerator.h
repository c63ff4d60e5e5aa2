#pragma once
// Draws one sample line of a dash pattern, for the icons of the dash-pattern choices.
#include <QPixmap>
#include <QWidget>

#include "Kax/Annotations/annotation.h"

namespace Velmora::Kax {

class DashLineImageGenerator : public QWidget {
  Q_OBJECT

 public:
  explicit DashLineImageGenerator(QWidget* parent = nullptr) : QWidget(parent) {}

  void SetDashPattern(const DashPattern& pattern) { pattern_ = pattern; }
  // A pixmap of `size` (truncated to whole pixels) with a black line one pixel wide across its
  // middle row, dashed by `pattern` in units of the pen width.
  static QPixmap GeneratePixmap(const DashPattern& pattern, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DashPattern pattern_;
};

}  // namespace Velmora::Kax

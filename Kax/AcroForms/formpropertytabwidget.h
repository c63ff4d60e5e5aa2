#pragma once
// The tab widget of the form field properties dialog: as large as its current page, plus the
// height of the tab bar.
#include <QTabWidget>

namespace Velmora::Kax {

class FormPropertyTabWidget : public QTabWidget {
  Q_OBJECT

 public:
  // Room for the tab bar above a page.
  static constexpr int kTabBarHeight = 28;

  explicit FormPropertyTabWidget(QWidget* parent = nullptr);

  // The height kept above a page: kTabBarHeight, or the tab bar's own height where the
  // interface font makes it taller.
  int TabBarRoom() const;

  // The current page's size hint; invalid without pages.
  QSize sizeHint() const override;

 public slots:
  // Fits the widget to its current page.
  void UpdateGeometry();
};

}  // namespace Velmora::Kax

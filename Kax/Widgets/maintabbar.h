#pragma once
// The tab bar of the main tab widget. A tab shows its name in a label on its left and a close
// button of its own on its right; the tab text itself stays empty and the tab data holds the
// name, so that the label can carry the " *" mark of unsaved changes. A release of the middle
// button over a tab asks for that tab to be closed, as its close button does.
#include <QString>
#include <QTabBar>

class QLabel;
class QSignalMapper;

namespace Velmora::Kax {

class MainTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit MainTabBar(QWidget* parent = nullptr);

  // Shows the tab's name, followed by " *" when `clean` is false.
  void SetTabClean(int index, bool clean);
  // Stores `name` as the tab's name and shows it without a mark.
  void SetTabFileName(int index, const QString& name);
  QString GetTabName(int index) const;
  QLabel* GetTabLabel(int index) const;
  QWidget* GetCloseButton(int index) const;
  // Gives the label of tab `current` the style of the current tab and every other label the
  // style of a tab in the background.
  void StyleLabels(int current);

  static QString CurrentLabelStyle();
  static QString OtherLabelStyle();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void tabInserted(int index) override;
  void tabRemoved(int index) override;

 private slots:
  void OnButtonClicked(int index);
  void OnTabMoved(int from, int to);

 private:
  // Fixes the label's size to what `name` followed by the mark needs and shows `name`.
  static void FitLabel(QLabel* label, const QString& name);
  // Maps the close buttons of the tabs `first` to `last` (both included) to their indexes.
  void MapCloseButtons(int first, int last);

  QSignalMapper* closeMapper_;
};

}  // namespace Velmora::Kax

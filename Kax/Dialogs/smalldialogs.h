#pragma once
// The small modal dialogs of the main window: go to a page, zoom to a value, about the program
// and the quick-start tips.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace Velmora::Kax {

class GoToPageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit GoToPageDialog(QWidget* parent = nullptr);

  // The label after the page field; %1 is the page count.
  static QString PageCountText();

  // Puts the number into the field, selected.
  void SetCurrentPageNo(quint32 pageNumber);
  void SetPageCount(quint32 count);
  // The field read as an unsigned decimal number; 0 when it holds none.
  quint32 GetPageNo() const;
  QLineEdit* GetPageField() const { return pageField_; }

 private:
  QLineEdit* pageField_;
  QLabel* countLabel_;
};

class ZoomToDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ZoomToDialog(QWidget* parent = nullptr);

  void SetZoomText(const QString& text);
  QString GetZoomText() const;
  QComboBox* GetZoomBox() const { return zoomBox_; }

 private:
  QComboBox* zoomBox_;
};

class HelpAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HelpAboutDialog(QWidget* parent = nullptr);
};

class QuickStartTipsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit QuickStartTipsDialog(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax

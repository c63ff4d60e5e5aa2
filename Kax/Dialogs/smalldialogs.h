#pragma once
// The small modal dialogs of the main window: go to a page, zoom to a value, a page range to
// select for conversion, about the program and the quick-start tips.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace Velmora::Kax {

class ZoomComboBox;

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
  ZoomComboBox* GetZoomBox() const { return zoomBox_; }

 private:
  ZoomComboBox* zoomBox_;
};

// Asks for a page range such as "4-9, 11"; the caller parses and checks the text.
class SelectPageRangeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SelectPageRangeDialog(QWidget* parent = nullptr);

  // The range field's text as typed.
  QString GetRange() const;
  QLineEdit* GetRangeField() const { return rangeField_; }

 private:
  QLineEdit* rangeField_;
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

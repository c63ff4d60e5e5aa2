#pragma once
// The small modal dialogs of the main window: go to a page, zoom to a value, a page range to
// select for conversion, about the program and the quick-start tips.
#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Velmora::Kax {

class ZoomComboBox;

class GoToPageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit GoToPageDialog(QWidget* parent = nullptr);

  // The label after the page field; %1 is the page count.
  static QString PageCountText();
  // The message shown when OK is pressed on a number outside the document.
  static QString InvalidPageText();

  // Puts the number into the field, selected.
  void SetCurrentPageNo(quint32 pageNumber);
  void SetPageCount(quint32 count);
  // The field read as an unsigned decimal number; 0 when it holds none.
  quint32 GetPageNo() const;
  QLineEdit* GetPageField() const { return pageField_; }

 public slots:
  // Accepts a number from 1 to the page count; otherwise says so and keeps the dialog open.
  void OnAccepted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* pageField_;
  QLabel* countLabel_;
  quint32 pageCount_ = 0;
};

class ZoomToDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ZoomToDialog(QWidget* parent = nullptr);

  void SetZoomText(const QString& text);
  QString GetZoomText() const;
  ZoomComboBox* GetZoomComboBox() const { return zoomBox_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* rangeField_;
};

// The frameless about box: the logos, the version and the notice, and a close button.
class HelpAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HelpAboutDialog(QWidget* parent = nullptr);

  QPushButton* GetCloseButton() const { return closeButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPixmap background_;
  QPushButton* closeButton_ = nullptr;
};

// Pages through the three first steps, one picture and its tab strip each; it cannot go back.
class QuickStartTipsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit QuickStartTipsDialog(QWidget* parent = nullptr);

  int GetPage() const { return page_; }
  QLabel* GetTabLabel() const { return tabLabel_; }
  QLabel* GetPictureLabel() const { return pictureLabel_; }
  QPushButton* GetNextButton() const { return nextButton_; }
  QPushButton* GetCloseButton() const { return closeButton_; }

 public slots:
  void OnNext();
  void OnClose();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowPage();

  QPixmap pictures_[3];
  QPixmap tabs_[3];
  QLabel* tabLabel_;
  QLabel* pictureLabel_;
  QPushButton* nextButton_;
  QPushButton* closeButton_;
  int page_ = 1;
};

}  // namespace Velmora::Kax

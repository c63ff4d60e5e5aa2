#pragma once
// The search dialog of a document view: the text, the whole-words and case-sensitive choices,
// and the buttons that ask for the next match or close it. It searches nothing itself: it
// reports the choices and requests through its signals, and it reappears where it was left.
#include <QDialog>
#include <QPoint>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Velmora::Kax {

class SearchTextDialog : public QDialog {
  Q_OBJECT

 public:
  SearchTextDialog(const QString& text, bool wholeWords, bool caseSensitive, QWidget* parent = nullptr);

  // Puts the values into the fields without reporting them, enables Search for a non-empty
  // text, and moves the dialog back to where it was closed last.
  void Init(const QString& text, bool wholeWords, bool caseSensitive);
  void Fill(const QString& text, bool wholeWords, bool caseSensitive) { Init(text, wholeWords, caseSensitive); }

  QLineEdit* GetTextEdit() const { return textEdit_; }
  QCheckBox* GetWholeWordsBox() const { return wholeWordsBox_; }
  QCheckBox* GetCaseSensitiveBox() const { return caseSensitiveBox_; }
  QPushButton* GetSearchButton() const { return searchButton_; }
  QPushButton* GetCancelButton() const { return cancelButton_; }

 signals:
  void SetSearchText(QString text);
  void SetWholeWords(bool on);
  void SetCaseSensitive(bool on);
  void SearchNext();
  void CancelSearch();

 public slots:
  void OnSearchRequest();
  void OnCancelRequest();
  void OnSearchTextEdited(const QString& text);
  void OnWholeWordsChecked();
  void OnCaseSensitiveChecked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* promptLabel_;
  QLineEdit* textEdit_;
  QCheckBox* wholeWordsBox_;
  QCheckBox* caseSensitiveBox_;
  QPushButton* searchButton_;
  QPushButton* cancelButton_;
  QPoint savedPosition_;
  bool positionSaved_ = false;
  bool textEdited_ = false;
};

}  // namespace Velmora::Kax

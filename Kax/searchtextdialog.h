#pragma once
// The search dialog of a document view: the text, the whole-words and case-sensitive choices,
// and the buttons that ask for the next match or close it. Every edit is reported at once.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Velmora::Kax {

class SearchTextDialog : public QDialog {
  Q_OBJECT

 public:
  SearchTextDialog(const QString& text, bool wholeWords, bool caseSensitive, QWidget* parent = nullptr);

  // Puts the values into the fields without reporting them.
  void Fill(const QString& text, bool wholeWords, bool caseSensitive);

  QLineEdit* GetTextEdit() const { return textEdit_; }
  QCheckBox* GetWholeWordsBox() const { return wholeWordsBox_; }
  QCheckBox* GetCaseSensitiveBox() const { return caseSensitiveBox_; }
  QPushButton* GetFindNextButton() const { return findNextButton_; }

 signals:
  void SetSearchText(QString text);
  void SetWholeWords(bool on);
  void SetCaseSensitive(bool on);
  void SearchNext();
  void CancelSearch();

 private:
  QLineEdit* textEdit_;
  QCheckBox* wholeWordsBox_;
  QCheckBox* caseSensitiveBox_;
  QPushButton* findNextButton_;
  QPushButton* closeButton_;
};

}  // namespace Velmora::Kax

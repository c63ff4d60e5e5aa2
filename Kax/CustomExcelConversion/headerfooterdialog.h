#pragma once
// The "Header/Footer options" dialog of a custom spreadsheet page range: whether the range uses
// a header and a footer, and whether the first header and the last footer are kept. It only
// hands the four states back; the caller applies them to the page.
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QWidget;

namespace Velmora::Kax {

// The look the editor's dialogs share: a light grey face and, across the bottom `strip`
// pixels behind the buttons, a dark gradient.
void PaintCECDialogBackground(QWidget* dialog, int strip);

class HeaderFooterDialog : public QDialog {
  Q_OBJECT

 public:
  HeaderFooterDialog(bool useHeader, bool useFooter, bool keepFirstHeader, bool keepLastFooter,
                     QWidget* parent = nullptr);

  bool IsHeaderEnabled() const;
  bool IsFooterEnabled() const;
  bool IsKeepFirstHeader() const;
  bool IsKeepLastFooter() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCheckBox* m_enableHeaderCheckBox;
  QCheckBox* m_keepFirstHeaderCheckBox;
  QCheckBox* m_enableFooterCheckBox;
  QCheckBox* m_keepLastHeaderCheckBox;  // the footer's keep box
  QDialogButtonBox* buttonBox;
};

}  // namespace Velmora::Kax

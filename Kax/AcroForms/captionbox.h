#pragma once
// The "Labels" box of the push button option tab: the captions shown up and held down.
#include <QGroupBox>

class QLineEdit;

namespace Velmora::Kax {

class CaptionBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit CaptionBox(const QString& title, QWidget* parent = nullptr);

  QLineEdit* GetNormalCaption() const { return normal_; }
  QLineEdit* GetDownCaption() const { return down_; }

 private:
  QLineEdit* normal_;
  QLineEdit* down_;
};

}  // namespace Velmora::Kax

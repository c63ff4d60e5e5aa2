#pragma once
// The frame in which the batch dialog shows its confirmation code, drawn centred.
#include <QFrame>
#include <QString>

namespace Velmora::Kax {

class CodeWidget : public QFrame {
  Q_OBJECT

 public:
  explicit CodeWidget(QWidget* parent = nullptr);

  // Stores the code and where its base line starts, centred for the widget's current size and
  // font.
  void SetCode(const QString& code);
  QString GetCode() const { return code_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString code_;
  int textX_ = 0;
  int textY_ = 0;
};

}  // namespace Velmora::Kax

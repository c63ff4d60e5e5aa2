#pragma once
// The transparent widget over a toggle field's appearance (check boxes and radio buttons).
#include <QFrame>

namespace Velmora::Kax {

class ToggleFormFieldWidget : public QFrame {
  Q_OBJECT

 public:
  // `flag`: radio button widgets announce a release or Return only when it is false.
  ToggleFormFieldWidget(bool flag, QWidget* parent);
  bool GetFlag() const { return flag_; }

 signals:
  void EmitStateChanged();

 private:
  bool flag_;
};

}  // namespace Velmora::Kax

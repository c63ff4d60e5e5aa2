#pragma once
// Shows the options dialog and tells the application when the user changed options. Until the
// full options dialog exists, it offers the Word output format and the OCR choice.
#include <QObject>

namespace Velmora::Kax {

class OptionsController : public QObject {
  Q_OBJECT

 public:
  explicit OptionsController(QObject* parent = nullptr);

 public slots:
  void ShowOptionsDialog();

 signals:
  void OptionsChanged();
};

}  // namespace Velmora::Kax

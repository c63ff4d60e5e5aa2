#pragma once
// The thin progress bar of the progress panels.
#include <QProgressBar>
#include <QString>

namespace Velmora::Kax {

// Its text is not drawn; text() is the prefix followed by the bar's standard text.
class ProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  QString text() const override;
  void SetPrefix(const QString& prefix) { prefix_ = prefix; }

 private:
  QString prefix_;
};

}  // namespace Velmora::Kax

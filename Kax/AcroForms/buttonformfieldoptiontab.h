#pragma once
// The "Option" tab of a push button field: its normal and down captions.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Velmora::Kax {

class CaptionBox;

class ButtonFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit ButtonFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(const QString& downCaption, const QString& normalCaption);
  // "ButtonDownCaption" and "ButtonNormalCaption", each when it changed.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  CaptionBox* GetCaptionBox() const { return captions_; }

 private:
  QString initialDown_;
  QString initialNormal_;
  CaptionBox* captions_;
};

}  // namespace Velmora::Kax

#pragma once
// The option tab of text fields in the properties dialog. It keeps the values it is given and,
// having no controls yet, reports no change.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Velmora::Kax {

class TextFormFieldOptionsTab : public QWidget {
  Q_OBJECT

 public:
  explicit TextFormFieldOptionsTab(QWidget* parent = nullptr);

  void SetValues(bool multiline, bool scroll, bool limit, bool password, int limitCount, const QString& text);
  void GetChangedProperties(QMap<QString, QVariant>& properties);

 public slots:
  void EnableAllWidgets(bool enabled);

 private:
  bool initialMultiline_ = false;
  bool initialScroll_ = false;
  bool initialLimit_ = false;
  bool initialPassword_ = false;
  qint64 initialLimitCount_ = 0;
  QString initialText_;
};

}  // namespace Velmora::Kax

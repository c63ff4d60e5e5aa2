#include "Kax/AcroForms/listformfieldwidget.h"

#include "Kax/AcroForms/fieldwidgetsetup.h"

namespace Velmora::Kax {

ListFormFieldWidget::ListFormFieldWidget(QWidget* parent) : QListWidget(parent) {
  PrepareFieldScrollWidget(this);
  setStyleSheet(
      "QListWidget{ background-color: transparent}QListWidget {border: 0px solid transparent}QListWidget "
      "{color: "
      "transparent}QListWidget::item::selected {color: transparent}QListWidget::item:hover "
      "{background-color: "
      "transparent}");
}

void ListFormFieldWidget::SetFontPointSize(qreal points) { SetFieldWidgetPointSize(this, points); }

void ListFormFieldWidget::SetItemHeight(int pixels) {
  itemHeight_ = pixels;
  SetContentVisible(false);
}

void ListFormFieldWidget::SetContentVisible(bool visible) {
  contentVisible_ = visible;
  const Qt::ScrollBarPolicy policy = visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
  if (visible) {
    setStyleSheet(
        QString("QListWidget {background: transparent}QListWidget {border: 0px solid transparent}"
                "QListWidget {color: rgb(%1, %2, %3)}QListWidget::item::selected {background-color: cyan; "
                "border: 0px solid cyan; padding-top: -1px; padding-bottom: -2px}"
                "QListWidget::item::selected {color: black}QListWidget::item { height: %4px }"
                "QListWidget::item {text-align:center}QListWidget::item:hover {background-color: gray}")
            .arg(colour_.red())
            .arg(colour_.green())
            .arg(colour_.blue())
            .arg(itemHeight_));
  } else {
    setStyleSheet(
        QString("QListWidget{ background: transparent}QListWidget {border: 0px solid transparent}"
                "QListWidget {color: transparent}QListWidget::item::selected {background-color: "
                "transparent}QListWidget::item::selected {color:transparent}QListWidget::item { height: "
                "%1px }QListWidget::item:hover {background-color: transparent}")
            .arg(itemHeight_));
  }
}

void ListFormFieldWidget::SetItems(const QStringList& items) {
  clear();
  insertItems(count(), items);
}

}  // namespace Velmora::Kax

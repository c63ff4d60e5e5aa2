#pragma once
// What the options dialogs with hand-placed widgets share: named child widgets at fixed places,
// labels and combo boxes whose text is translated in the dialog's context, and the border part
// of their appearance tab (colour swatch, width entries and dash style entries).
#include <QColor>
#include <QRect>
#include <QString>
#include <QVector>
#include <initializer_list>

#include "Kax/Annotations/annotation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace Velmora::Kax {

class FixedFormBuilder {
 public:
  // `context` is the translation context of the form's text, usually the dialog's object name.
  constexpr explicit FixedFormBuilder(const char* context) : context_(context) {}

  QString Text(const char* text) const;

  // A new `Widget` child of `parent` named `name` at `geometry`.
  template <class Widget>
  static Widget* Place(QWidget* parent, const char* name, const QRect& geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
  }

  QLabel* Label(QWidget* parent, const char* name, const QRect& geometry, const char* text) const;
  // A combo box with the translated `entries` in their order.
  QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry,
                   std::initializer_list<const char*> entries) const;

 private:
  const char* context_;
};

// Shows `color` as a 16 by 16 swatch on the colour button.
void ShowColorSwatch(QPushButton* button, const QColor& color);
// Shows a preset border width on a box whose entries are the widths 1, 2, 3, ...: a width that
// is not 0 selects the entry of its whole part (none when there is no such entry) and checks
// `visible`; 0 only unchecks it.
void ShowBorderWidthEntry(qreal width, QComboBox* widthBox, QCheckBox* visible);
// The width of entry `index` of such a box, 0 for an invisible border.
inline qreal BorderWidthOfEntry(bool visible, int index) { return visible ? index + 1 : 0; }
// The pattern of entry `index` of a border style box ordered solid, dashed, underline: the
// dashed pattern `patterns[1]` for entry 1, the solid `patterns[0]` for entries 0 and 2, no
// pattern for anything else.
DashPattern BorderStyleEntryPattern(const QVector<DashPattern>& patterns, int index);
// Opens the basic colour pick dialog on `*color`; the chosen colour into `*color` and true
// when it is accepted.
bool PickBasicColor(QWidget* parent, QColor* color);

}  // namespace Velmora::Kax

/*
 * Reads and writes one widget of a check box field through the library's object, holding the
 * document's guard around the library calls. ApplyProperties works on a copy of the edited map: a
 * key handled here is taken out, and the remainder goes to the base class. Tool tip, read-only and
 * required reach the whole field by way of GetSiblings, while name and state are set through this
 * widget alone.
 */
#include "Kax/AcroForms/checkboxacroform.h"

#include <vector>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/dal/checkbox.h"

namespace Velmora::Kax {

// The base class is built first from its own copy of the pointer, so moving the parameter into
// checkBox_ afterwards takes nothing from it.
CheckBoxAcroForm::CheckBoxAcroForm(std::shared_ptr<Mosk::DAL::CheckBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(field, page, parent), checkBox_(std::move(field)) {}

void CheckBoxAcroForm::SetState(bool on) {
  LockableGuard guard(GetPage()->GetDocument());
  checkBox_->SetState(on ? 0 : 1);
}

bool CheckBoxAcroForm::GetState() {
  LockableGuard guard(GetPage()->GetDocument());
  return checkBox_->GetState() == 0;
}

QString CheckBoxAcroForm::GetExportedValue() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(checkBox_->GetExportedValue());
}

void CheckBoxAcroForm::GetSiblings(QVector<std::shared_ptr<CheckBoxAcroForm>>& siblings) {
  std::vector<std::shared_ptr<Mosk::DAL::CheckBox>> widgets;
  {
    LockableGuard guard(GetPage()->GetDocument());
    checkBox_->GetSiblings(widgets);
  }
  for (auto& widget : widgets) siblings.append(std::make_shared<CheckBoxAcroForm>(widget, GetPage(), nullptr));
}

void CheckBoxAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  QMap<QString, QVariant> rest = properties;
  if (ApplyGraphicsTemplate(properties)) rest.remove("GraphicsTemplates");
  QVector<std::shared_ptr<CheckBoxAcroForm>> siblings;
  bool siblingsRead = false;
  // The keys that hold for the whole field go to this widget and to each of its siblings.
  const auto onEveryWidget = [&](const auto& apply) {
    // The siblings are read on first need and kept for later keys, so a map with just a name never
    // asks the library for them.
    if (!siblingsRead) {
      GetSiblings(siblings);
      siblingsRead = true;
    }
    apply(this);
    for (const auto& sibling : siblings) apply(sibling.get());
  };
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    const QVariant& value = it.value();
    if (key == "Name") {
      SetName(value.toString());
    } else if (key == "CheckBoxChecked") {
      SetState(value.toBool());
    } else if (key == "CheckBoxExportedValue") {
    } else if (key == "ToolTip") {
      onEveryWidget([&](AcroFormField* widget) { widget->SetToolTip(value.toString()); });
    } else if (key == "ReadOnly") {
      onEveryWidget([&](AcroFormField* widget) { widget->SetFlag(FlagReadOnly, value.toBool()); });
    } else if (key == "Required") {
      onEveryWidget([&](AcroFormField* widget) { widget->SetFlag(FlagRequired, value.toBool()); });
    } else {
      continue;
    }
    // The export value also gets here, without having been written, so the base class never meets
    // that key.
    rest.remove(key);
  }
  AcroFormField::ApplyProperties(rest);
}

}  // namespace Velmora::Kax

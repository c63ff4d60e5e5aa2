/*
 * Reads and writes one radio button through its library object, locking the document around each
 * direct access to the state or the siblings. ApplyProperties writes the no-toggle flag first and
 * then passes the map to ApplyKindProperties, with a handler for the radio keys. Edits that
 * concern the whole group run over models which GetSiblings builds for the occasion and which are
 * dropped after each key.
 */
#include "Kax/AcroForms/radiobuttonacroform.h"

#include <vector>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/dal/radiobutton.h"

namespace Velmora::Kax {

namespace {

using Library = Mosk::DAL::FormField;

}  // namespace

// The base is initialised before the member, so the pointer is still intact when the base receives
// it and is moved from only afterwards.
RadioButtonAcroForm::RadioButtonAcroForm(std::shared_ptr<Mosk::DAL::RadioButton> field, PdfPage* page,
                                         QObject* parent)
    : AcroFormField(field, page, parent), radioButton_(std::move(field)) {}

bool RadioButtonAcroForm::IsChecked() {
  LockableGuard guard(GetPage()->GetDocument());
  return radioButton_->GetState() == 0;
}

void RadioButtonAcroForm::SetChecked(bool on) {
  LockableGuard guard(GetPage()->GetDocument());
  radioButton_->SetState(on ? 0 : 1);
}

// Ids 0 and 1 index the table: 0 becomes FLAG_NO_TOGGLE_TO_OFF and 1 becomes
// FLAG_RADIOS_IN_UNISON, while -1 or 2 goes to the base unchanged. SetFlag is not translated in
// this class, so ApplyProperties gives it library ids.
bool RadioButtonAcroForm::GetFlag(int id) {
  static constexpr int kLibraryIds[2] = {Library::FLAG_NO_TOGGLE_TO_OFF, Library::FLAG_RADIOS_IN_UNISON};
  return AcroFormField::GetFlag(id >= 0 && id < 2 ? kLibraryIds[id] : id);
}

void RadioButtonAcroForm::GetSiblings(QVector<std::shared_ptr<RadioButtonAcroForm>>& siblings) {
  std::vector<std::shared_ptr<Mosk::DAL::RadioButton>> buttons;
  {
    // The block releases the lock before the sibling models are built.
    LockableGuard guard(GetPage()->GetDocument());
    radioButton_->GetSiblings(buttons);
  }
  for (auto& button : buttons) siblings.append(std::make_shared<RadioButtonAcroForm>(button, GetPage(), nullptr));
}

void RadioButtonAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  // The keys that hold for the whole group: this button first, then the others in the
  // library's order, read afresh for each key.
  const auto onEveryButton = [this](const auto& apply) {
    QVector<std::shared_ptr<RadioButtonAcroForm>> siblings;
    GetSiblings(siblings);
    apply(this);
    for (const auto& sibling : siblings) apply(sibling.get());
  };
  // The flag goes first: an edit that clears "no toggle to off" and turns the button off is
  // otherwise refused by the flag it clears.
  const auto noToggle = properties.constFind("RadioNoToggleOff");
  if (noToggle != properties.cend()) SetFlag(Library::FLAG_NO_TOGGLE_TO_OFF, noToggle.value().toBool());
  // The handler returns true for a key that has a branch here and false for any other.
  // "RadioNoToggleOff" has an empty branch because its flag is already written above.
  ApplyKindProperties(properties, [&](const QString& key, const QVariant& value) {
    if (key == "Name") {
      SetName(value.toString());
    } else if (key == "RadioChecked") {
      SetChecked(value.toBool());
    } else if (key == "RadioExportedValue") {
    } else if (key == "RadioNoToggleOff") {
    } else if (key == "RadioUnison") {
      SetFlag(Library::FLAG_RADIOS_IN_UNISON, value.toBool());
    } else if (key == "ToolTip") {
      onEveryButton([&](AcroFormField* button) { button->SetToolTip(value.toString()); });
    } else if (key == "ReadOnly") {
      onEveryButton([&](AcroFormField* button) { button->SetFlag(FlagReadOnly, value.toBool()); });
    } else if (key == "Required") {
      onEveryButton([&](AcroFormField* button) { button->SetFlag(FlagRequired, value.toBool()); });
    } else {
      return false;
    }
    return true;
  });
}

}  // namespace Velmora::Kax

/*
 * Wraps a combo box field of the library, turning Qt strings and lists into wide ones and back,
 * with the document's guard held around the library calls. ApplyProperties takes the combo box
 * keys out of a copy of the map, writes each through the setters here, and gives the rest to the
 * base class. Options and selection are linked: the value is an export value, so the list has to
 * be in place before it is chosen.
 */
#include "Kax/AcroForms/comboboxacroform.h"

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/dal/combobox.h"

namespace Velmora::Kax {

namespace {

using Library = Mosk::DAL::FormField;

// Given to RenderStates to say which appearance states are drawn with their text: all but the down
// state.
bool ComboTextUnlessDown(int state) { return state != Library::AP_DOWN; }

QStringList ComboQStrings(const Library::WStringList& list) {
  QStringList out;
  out.reserve(qsizetype(list.size()));
  for (const auto& text : list) out.append(QStringFromWString(text));
  return out;
}

Library::WStringList ComboWStrings(const QStringList& list) {
  Library::WStringList out;
  out.reserve(std::size_t(list.size()));
  for (const QString& text : list) out.push_back(QStringToWString(text));
  return out;
}

}  // namespace

ComboBoxAcroForm::ComboBoxAcroForm(std::shared_ptr<Mosk::DAL::ComboBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(field, page, parent), comboBox_(std::move(field)) {}

void ComboBoxAcroForm::Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  RenderStates(zoom, scaleX, scaleY, images, ComboTextUnlessDown);
}

QString ComboBoxAcroForm::GetSelection() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(comboBox_->GetValue());
}

void ComboBoxAcroForm::SetSelection(const QString& value) {
  const Mosk::WString wide = QStringToWString(value);
  LockableGuard guard(GetPage()->GetDocument());
  comboBox_->SetSelection(wide);
}

void ComboBoxAcroForm::GetOptions(QStringList& exportValues, QStringList& displayTexts) {
  Library::WStringList exports;
  Library::WStringList texts;
  {
    LockableGuard guard(GetPage()->GetDocument());
    // Both lists are filled in one call under one guard, so entry i of the first belongs to entry
    // i of the second. The conversion to Qt strings needs no guard.
    comboBox_->GetOptions(exports, texts);
  }
  exportValues = ComboQStrings(exports);
  displayTexts = ComboQStrings(texts);
}

void ComboBoxAcroForm::SetOptions(const QStringList& exportValues, const QStringList& displayTexts) {
  // With no export values and the texts "Red" and "Blue", the pairs written are Red/Red and
  // Blue/Blue.
  const Library::WStringList exports = ComboWStrings(exportValues.isEmpty() ? displayTexts : exportValues);
  const Library::WStringList texts = ComboWStrings(displayTexts);
  LockableGuard guard(GetPage()->GetDocument());
  comboBox_->SetOptions(exports, texts);
}

bool ComboBoxAcroForm::GetFlag(int id) {
  static constexpr int kLibraryIds[4] = {Library::FLAG_EDIT, Library::FLAG_SORT, Library::FLAG_DO_NOT_SPELL_CHECK,
                                         Library::FLAG_COMMIT_ON_SEL_CHANGE};
  // The id is an index into the table, whose order must match ComboFlag: ComboSort is 1 and gives
  // FLAG_SORT. An id below 0 or above 3 goes on unchanged.
  return AcroFormField::GetFlag(id >= 0 && id < 4 ? kLibraryIds[id] : id);
}

// Takes the library's own flag ids, without the translation GetFlag does, so a ComboFlag must not
// be passed here.
void ComboBoxAcroForm::SetLibraryFlag(int id, bool value) {
  LockableGuard guard(GetPage()->GetDocument());
  comboBox_->SetFlag(id, value);
}

void ComboBoxAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  QMap<QString, QVariant> rest = properties;
  if (ApplyGraphicsTemplate(properties)) rest.remove("GraphicsTemplates");
  bool optionsSet = false;
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    const QVariant& value = it.value();
    if (key == "Name") {
      // A QMap runs in key order, and this gives the order of the writes: "ComboBoxExportedValues"
      // and "ComboBoxItems" sort before "ComboBoxSelection".
      SetName(value.toString());
    } else if (key == "ComboBoxItems" || key == "ComboBoxExportedValues") {
      // Both keys describe one list of pairs: it is written once.
      if (!optionsSet) {
        // Whichever of the two keys comes first fetches both lists from the full map. Items alone
        // are enough, as SetOptions then uses them as export values too.
        SetOptions(properties.value("ComboBoxExportedValues").toStringList(),
                   properties.value("ComboBoxItems").toStringList());
        optionsSet = true;
      }
    } else if (key == "ComboBoxSelection") {
      SetSelection(value.toString());
    } else if (key == "SortComboBox") {
      SetLibraryFlag(Library::FLAG_SORT, value.toBool());
    } else if (key == "EditComboBox") {
      SetLibraryFlag(Library::FLAG_EDIT, value.toBool());
    } else if (key == "ComboBoxSpellChecking") {
      // True sets the flag that turns spell checking off, against what the key suggests; the
      // item's GetProperties reports it in the same sense.
      SetLibraryFlag(Library::FLAG_DO_NOT_SPELL_CHECK, value.toBool());
    } else if (key == "CommitOnCombotBoxSelectionChange") {
      SetLibraryFlag(Library::FLAG_COMMIT_ON_SEL_CHANGE, value.toBool());
    } else {
      continue;
    }
    rest.remove(key);
  }
  AcroFormField::ApplyProperties(rest);
}

}  // namespace Velmora::Kax

/*
 * Connects a list box field of the PDF library to Qt types. The option and selection methods
 * convert string lists and hold a LockableGuard on the page's document around the library call.
 * ApplyProperties takes a map of edited properties and passes each key to the matching setter.
 */
#include "Kax/AcroForms/listboxacroform.h"

#include <algorithm>
#include <limits>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"

namespace Velmora::Kax {

namespace {

using Library = Mosk::DAL::FormField;

}  // namespace

// The base is initialised before listBox_, so it gets its copy of the pointer before the parameter
// is moved from.
ListBoxAcroForm::ListBoxAcroForm(std::shared_ptr<Mosk::DAL::ListBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(field, page, parent), listBox_(std::move(field)) {}

void ListBoxAcroForm::Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  RenderStates(zoom, scaleX, scaleY, images, TextUnlessDown);
}

int ListBoxAcroForm::GetTopIndex() {
  LockableGuard guard(GetPage()->GetDocument());
  // The cap keeps an index beyond the int range from turning negative in the cast.
  return int(std::min<std::size_t>(listBox_->GetTopIndex(), std::size_t(std::numeric_limits<int>::max())));
}

Mosk::DAL::ListBox::DrawnRows ListBoxAcroForm::GetDrawnRows() {
  LockableGuard guard(GetPage()->GetDocument());
  return listBox_->GetDrawnRows();
}

void ListBoxAcroForm::GetOptions(QStringList& exportValues, QStringList& displayTexts) {
  MoskWStringList exports;
  MoskWStringList texts;
  {
    // The inner block releases the guard before the strings are converted, so the document is
    // locked only for the library call.
    LockableGuard guard(GetPage()->GetDocument());
    listBox_->GetOptions(exports, texts);
  }
  exportValues = WStringListToQStringList(exports);
  displayTexts = WStringListToQStringList(texts);
}

void ListBoxAcroForm::SetOptions(const QStringList& exportValues, const QStringList& displayTexts) {
  // Without export values the display texts serve as both: an empty list with {A, B} writes the
  // pairs A/A and B/B. Conversion is done before the lock is taken.
  const MoskWStringList exports = QStringListToWStringList(exportValues.isEmpty() ? displayTexts : exportValues);
  const MoskWStringList texts = QStringListToWStringList(displayTexts);
  LockableGuard guard(GetPage()->GetDocument());
  listBox_->SetOptions(exports, texts);
}

QStringList ListBoxAcroForm::GetSelection() {
  MoskWStringList values;
  {
    LockableGuard guard(GetPage()->GetDocument());
    listBox_->GetSelection(values);
  }
  return WStringListToQStringList(values);
}

void ListBoxAcroForm::SetSelection(const QStringList& exportValues) {
  const MoskWStringList values = QStringListToWStringList(exportValues);
  LockableGuard guard(GetPage()->GetDocument());
  listBox_->SetSelection(values);
}

bool ListBoxAcroForm::GetFlag(int id) {
  static constexpr int kLibraryIds[4] = {Library::FLAG_SORT, Library::FLAG_MULTI_SELECT,
                                         Library::FLAG_DO_NOT_SPELL_CHECK, Library::FLAG_COMMIT_ON_SEL_CHANGE};
  // Ids 0 to 3 are positions in the table, so 1 asks for FLAG_MULTI_SELECT; any other id is passed
  // on unchanged as a library flag.
  return AcroFormField::GetFlag(id >= 0 && id < 4 ? kLibraryIds[id] : id);
}

void ListBoxAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  bool optionsSet = false;
  // The map's order puts "ListBoxExportedValues" and "ListBoxItems" before "ListBoxSelection":
  // a new selection is checked against the new options.
  ApplyKindProperties(properties, [&](const QString& key, const QVariant& value) {
    if (key == "Name") {
      SetName(value.toString());
    } else if (key == "ListBoxItems" || key == "ListBoxExportedValues") {
      // Both keys describe one list of pairs: it is written once.
      if (!optionsSet) {
        // Both lists are read from the map whichever key comes first. If only "ListBoxItems" is
        // present, the export list is empty and SetOptions uses the texts for both.
        SetOptions(properties.value("ListBoxExportedValues").toStringList(),
                   properties.value("ListBoxItems").toStringList());
        optionsSet = true;
      }
    } else if (key == "ListBoxSelection") {
      SetSelection(value.toStringList());
    } else if (key == "SortListBox") {
      // The setters take the library's own flag constants, not the positions 0 to 3 that GetFlag
      // translates.
      SetFlag(Library::FLAG_SORT, value.toBool());
    } else if (key == "Multiselection") {
      SetFlag(Library::FLAG_MULTI_SELECT, value.toBool());
    } else if (key == "ListBoxSpellChecking") {
      SetFlag(Library::FLAG_DO_NOT_SPELL_CHECK, value.toBool());
    } else if (key == "CommitOnListBoxSelectionChange") {
      SetFlag(Library::FLAG_COMMIT_ON_SEL_CHANGE, value.toBool());
    } else {
      // False reports that the key has no branch here; handled keys return true below.
      return false;
    }
    return true;
  });
}

}  // namespace Velmora::Kax

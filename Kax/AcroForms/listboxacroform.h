#pragma once
// The model of a list box field. Options are pairs of an export value and a display text; the
// selection is a list of export values, as V holds them.
#include <QStringList>

#include "Kax/AcroForms/acroformfield.h"
#include "pdf/dal/listbox.h"

namespace Velmora::Kax {

class ListBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  // The list box flag ids of GetFlag.
  enum ListBoxFlag : int { Sort = 0, MultiSelection = 1, DoNotSpellCheck = 2, CommitOnSelectionChange = 3 };

  ListBoxAcroForm(std::shared_ptr<Mosk::DAL::ListBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldListBox; }
  // States 0, 1 and 2 into images 0, 1 and 2; the down image without its text.
  void Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) override;
  // Options are set before the selection; the flags go to the library field directly.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  // Export values and display texts, index for index, as the field's Opt pairs hold them.
  void GetOptions(QStringList& exportValues, QStringList& displayTexts);
  // An empty export list takes the display texts. The library refuses export values without
  // texts, or lists of different lengths.
  void SetOptions(const QStringList& exportValues, const QStringList& displayTexts);
  // The current selection (V, or the value set since the document was opened), export values.
  QStringList GetSelection();
  // The entry shown on the first row (TI), 0 without one.
  int GetTopIndex();
  // Where the field's look draws its rows (see Mosk::DAL::ListBox::GetDrawnRows).
  Mosk::DAL::ListBox::DrawnRows GetDrawnRows();
  // Export values; the library refuses values that are no option.
  void SetSelection(const QStringList& exportValues);
  // ListBoxFlag ids are translated to the library's; any other id is passed on.
  bool GetFlag(int id);

 private:
  std::shared_ptr<Mosk::DAL::ListBox> listBox_;
};

}  // namespace Velmora::Kax

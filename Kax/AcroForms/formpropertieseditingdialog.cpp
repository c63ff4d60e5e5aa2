/*
 * Shows the properties of a form field in a modal tabbed dialog and collects what was changed. The
 * pages are built once and used again for each field; the field's kind selects which are filled,
 * shown and read. SetProperties fills them from a map of named values, Exec puts the fitting ones
 * into the tab widget and runs the dialog, and GetChangedProperties lets them write into a map.
 * Pass the same kind to all three, because the first connects the appearance page to the kind's
 * tab and the last takes that connection away.
 */
#include "Kax/AcroForms/formpropertieseditingdialog.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/appearanceformeditingtab.h"
#include "Kax/AcroForms/buttonformfieldactionstab.h"
#include "Kax/AcroForms/buttonformfieldoptiontab.h"
#include "Kax/AcroForms/checkformfieldoptiontab.h"
#include "Kax/AcroForms/dropdownformfieldoptiontab.h"
#include "Kax/AcroForms/formpropertytabwidget.h"
#include "Kax/AcroForms/generalformeditingtab.h"
#include "Kax/AcroForms/listboxformfieldoptiontab.h"
#include "Kax/AcroForms/radioformfieldoptiontab.h"
#include "Kax/AcroForms/textformfieldoptionstab.h"

namespace Velmora::Kax {

// The kind starts as none, so a lock set before the first SetupTabs reaches the general and
// appearance pages only.
FormPropertiesEditingDialog::FormPropertiesEditingDialog()
    : QDialog(nullptr),
      currentType_(AcroFormField::FormFieldNone),
      general_(new GeneralFormEditingTab(this)),
      appearance_(new AppearanceFormEditingTab(this)),
      text_(new TextFormFieldOptionsTab(this)),
      checkBox_(new CheckFormFieldOptionTab(this)),
      radio_(new RadioFormFieldOptionTab(this)),
      listBox_(new ListBoxFormFieldOptionTab(this)),
      dropDown_(new DropDownFormFieldOptionTab(this)),
      actions_(new ButtonFormFieldActionsTab(this)),
      button_(new ButtonFormFieldOptionTab(this)),
      tabs_(new FormPropertyTabWidget),
      locked_(new QCheckBox(tr("Locked"))),
      close_(new QPushButton(tr("Close"))) {
  // No property carries a button's actions: the tab is shown, not edited.
  actions_->setEnabled(false);
  // The pages live with the dialog, not with the tab widget, which only shows them.
  for (QWidget* page : std::initializer_list<QWidget*>{general_, appearance_, text_, checkBox_, radio_,
                                                       listBox_, dropDown_, actions_, button_})
    page->hide();
  auto* row = new QHBoxLayout;
  row->addWidget(locked_);
  row->addStretch();
  row->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(row);
  // The dialog keeps to its size hint, so it follows its contents and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(locked_, &QCheckBox::toggled, this, &FormPropertiesEditingDialog::LockEditing);
}

// For a push button this gives the actions tab; its option tab is handled by name in the other
// methods. Unknown kinds give null, so callers must check or filter the kind first.
QWidget* FormPropertiesEditingDialog::GetTypeTab(int kind) const {
  switch (kind) {
    case AcroFormField::FormFieldText:
      return text_;
    case AcroFormField::FormFieldCheckBox:
      return checkBox_;
    case AcroFormField::FormFieldRadioButton:
      return radio_;
    case AcroFormField::FormFieldPushButton:
      return actions_;
    case AcroFormField::FormFieldComboBox:
      return dropDown_;
    case AcroFormField::FormFieldListBox:
      return listBox_;
    default:
      return nullptr;
  }
}

void FormPropertiesEditingDialog::ConnectTemplateSignal(int kind, bool connectIt) {
  QWidget* tab = GetTypeTab(kind);
  // Only these three kinds have a tab that listens to the appearance page; leaving early for the
  // others also keeps a null tab away from the connect below.
  switch (kind) {
    case AcroFormField::FormFieldText:
    case AcroFormField::FormFieldComboBox:
    case AcroFormField::FormFieldListBox:
      break;
    default:
      return;
  }
  // The tab is a plain QWidget here, so the slot is found by name at run time: renaming
  // EnableAllWidgets in a tab would still compile but break the link. The unique connection keeps
  // the slot from running twice when SetProperties is called again for the same kind.
  if (connectIt)
    connect(appearance_, SIGNAL(MoskGraphicsTemplateApplied(bool)), tab, SLOT(EnableAllWidgets(bool)),
            Qt::UniqueConnection);
  else
    disconnect(appearance_, SIGNAL(MoskGraphicsTemplateApplied(bool)), tab, SLOT(EnableAllWidgets(bool)));
}

void FormPropertiesEditingDialog::SetProperties(const QMap<QString, QVariant>& properties, int kind) {
  // Connected before any value is set, so a template signal sent during the filling below would
  // reach the tab too.
  ConnectTemplateSignal(kind, true);
  // A key missing from the map reads as false, an empty text or an empty list, not as an error, so
  // a misspelt key goes unnoticed.
  const auto flag = [&](const char* key) { return properties.value(key).toBool(); };
  const auto text = [&](const char* key) { return properties.value(key).toString(); };
  const auto list = [&](const char* key) { return properties.value(key).toStringList(); };
  switch (kind) {
    case AcroFormField::FormFieldText:
      text_->SetValues(flag("MultilineText"), flag("Scrolltext"), false, flag("Password"), 0, text("Text"));
      setWindowTitle(tr("Text Fields Properties"));
      break;
    case AcroFormField::FormFieldCheckBox:
      checkBox_->SetValues(flag("CheckBoxChecked"), text("CheckBoxExportedValue"));
      setWindowTitle(tr("Check Box Properties"));
      break;
    case AcroFormField::FormFieldRadioButton:
      radio_->SetValues(flag("RadioChecked"), flag("RadioUnison"), flag("RadioNoToggleOff"));
      setWindowTitle(tr("Radio Button Properties"));
      break;
    case AcroFormField::FormFieldPushButton:
      button_->SetValues(text("ButtonDownCaption"), text("ButtonNormalCaption"));
      setWindowTitle(tr("Button Properties"));
      break;
    case AcroFormField::FormFieldComboBox:
      dropDown_->SetValues(flag("EditComboBox"), flag("SortComboBox"), text("ComboBoxSelection"),
                           list("ComboBoxExportedValues"), list("ComboBoxItems"));
      setWindowTitle(tr("Combo Box Properties"));
      break;
    case AcroFormField::FormFieldListBox:
      listBox_->SetValues(flag("Multiselection"), flag("SortListBox"), list("ListBoxSelection"),
                          list("ListBoxExportedValues"), list("ListBoxItems"));
      setWindowTitle(tr("List Box Properties"));
      break;
    // Other kinds keep the old window title and fill no type tab, but the appearance and general
    // pages below are still served.
    default:
      break;
  }
  bool templateRead = false, sizeRead = false;
  const unsigned graphicsTemplate = properties.value("GraphicsTemplates").toUInt(&templateRead);
  const QColor color = properties.value("TextColor").value<QColor>();
  // "Auto" reads as no number: the automatic size, 0.
  const double size = properties.value("TextSize").toReal(&sizeRead);
  // A failed conversion also yields 0, so a missing size passes just as "Auto" does, while "12.5"
  // passes as 12.5. What decides is a readable template number and a valid colour; without both,
  // the appearance page keeps its earlier values.
  if (templateRead && (sizeRead || size == 0) && color.isValid())
    appearance_->SetValues(graphicsTemplate, size, color);
  general_->SetValues(flag("ReadOnly"), flag("Required"), flag("Visibility"), text("Name"), text("ToolTip"),
                      text("Orientation"));
}

// The result of exec is dropped: however the dialog is closed, the caller learns of edits through
// GetChangedProperties.
void FormPropertiesEditingDialog::Exec(int kind) {
  SetupTabs(kind);
  exec();
}

void FormPropertiesEditingDialog::SetupTabs(int kind) {
  currentType_ = kind;
  // Clearing and refilling change the current tab, and each change would measure a half-built set.
  // The slot is therefore detached, called once at the end and attached again, which also keeps it
  // to a single connection over repeated calls.
  disconnect(tabs_, &QTabWidget::currentChanged, tabs_, &FormPropertyTabWidget::UpdateGeometry);
  // Takes the pages out without deleting them, so the same widgets can be added again for the next
  // field.
  tabs_->clear();
  const QString options = tr("Options");
  switch (kind) {
    case AcroFormField::FormFieldText:
    case AcroFormField::FormFieldCheckBox:
    case AcroFormField::FormFieldRadioButton:
    case AcroFormField::FormFieldComboBox:
    case AcroFormField::FormFieldListBox:
      tabs_->addTab(general_, tr("General"));
      tabs_->addTab(appearance_, tr("Appearance"));
      tabs_->addTab(GetTypeTab(kind), options);
      break;
    // A push button gets four tabs instead of three, its options and its actions being separate
    // pages.
    case AcroFormField::FormFieldPushButton:
      tabs_->addTab(general_, tr("General"));
      tabs_->addTab(appearance_, tr("Appearance"));
      tabs_->addTab(button_, tr("Option"));
      tabs_->addTab(actions_, tr("Actions"));
      break;
    default:
      break;
  }
  tabs_->UpdateGeometry();
  connect(tabs_, &QTabWidget::currentChanged, tabs_, &FormPropertyTabWidget::UpdateGeometry);
}

// All pages write into the one map passed in; entries already there are not cleared here.
void FormPropertiesEditingDialog::GetChangedProperties(QMap<QString, QVariant>& properties, int kind) {
  appearance_->GetChangedProperties(properties);
  general_->GetChangedProperties(properties);
  // Undoes the connection made by SetProperties. Without it, the tab of an earlier kind would go
  // on reacting to templates chosen for a later field.
  ConnectTemplateSignal(kind, false);
  switch (kind) {
    case AcroFormField::FormFieldText:
      text_->GetChangedProperties(properties);
      break;
    case AcroFormField::FormFieldCheckBox:
      checkBox_->GetChangedProperties(properties);
      break;
    case AcroFormField::FormFieldRadioButton:
      radio_->GetChangedProperties(properties);
      break;
    // Only the option tab is read; the actions tab is disabled and has nothing to hand over.
    case AcroFormField::FormFieldPushButton:
      button_->GetChangedProperties(properties);
      break;
    case AcroFormField::FormFieldComboBox:
      dropDown_->GetChangedProperties(properties);
      break;
    case AcroFormField::FormFieldListBox:
      listBox_->GetChangedProperties(properties);
      break;
    default:
      break;
  }
}

void FormPropertiesEditingDialog::LockEditing(bool locked) {
  general_->setEnabled(!locked);
  appearance_->setEnabled(!locked);
  // For a push button GetTypeTab gives the actions tab, which the constructor disabled for good;
  // going on would enable it at the first unlocking.
  if (currentType_ == AcroFormField::FormFieldPushButton) return;
  // Null when no kind has been set up yet or the kind has no tab.
  if (QWidget* tab = GetTypeTab(currentType_)) tab->setEnabled(!locked);
}

}  // namespace Velmora::Kax

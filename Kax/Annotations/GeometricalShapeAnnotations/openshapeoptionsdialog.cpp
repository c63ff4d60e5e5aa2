/*
 * Adds a box for each end of the line to the grid of the shared form and turns a choice into
 * EndingChanged. The box index is used directly as the ending style number, in both directions.
 * The setters preset a box silently, while a change by the user is stored first and then
 * announced, so a receiver that asks the dialog already gets the new value.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeoptionsdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace Velmora::Kax {

namespace {

// The order of the texts is fixed by the style numbers: "None" must stay at index 5, the value of
// LineEndingNone, and moving an entry would select a different style.
QComboBox* OpenShapeEndingBox(const char* name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (const char* text : {"Square", "Round", "Diamond", "Open", "Closed", "None", "Butt", "Open(Reverse)",
                           "Closed(Reverse)", "Slash"})
    box->addItem(OpenShapeOptionsDialog::tr(text));
  return box;
}

QLabel* OpenShapeLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

OpenShapeOptionsDialog::OpenShapeOptionsDialog(QWidget* parent)
    : ShapeOptionsForm(QStringLiteral("100|[0-9]{1,2}"), 250, parent) {
  setFixedSize(458, 299);
  QGridLayout* grid = GetShapeGrid();
  // The grid must already be set on a widget, which becomes the parent and so the owner of the
  // labels and boxes.
  QWidget* tab = grid->parentWidget();
  grid->addWidget(OpenShapeLabel(tr("Start:"), "m_lineStartLabel", tab), 4, 0);
  startBox_ = OpenShapeEndingBox("m_lineStartComboBox", tab);
  grid->addWidget(startBox_, 4, 1);
  grid->addWidget(OpenShapeLabel(tr("End:"), "m_lineEndLabel", tab), 4, 2);
  endBox_ = OpenShapeEndingBox("m_lineEndComboBox", tab);
  grid->addWidget(endBox_, 4, 3);
  // Connected after the boxes are filled, because adding the first item to an empty box already
  // changes its index to 0.
  connect(startBox_, &QComboBox::currentIndexChanged, this, &OpenShapeOptionsDialog::LineStartEndingChanged);
  connect(endBox_, &QComboBox::currentIndexChanged, this, &OpenShapeOptionsDialog::LineEndEndingChanged);
}

void OpenShapeOptionsDialog::SetStartEnding(int style) {
  startEnding_ = style;
  // setCurrentIndex emits at once, so the flag has to be up during the call to keep a preset from
  // being announced as a choice.
  presettingEnding_ = true;
  startBox_->setCurrentIndex(style);
  presettingEnding_ = false;
}

void OpenShapeOptionsDialog::SetEndEnding(int style) {
  endEnding_ = style;
  presettingEnding_ = true;
  endBox_->setCurrentIndex(style);
  presettingEnding_ = false;
}

void OpenShapeOptionsDialog::LineStartEndingChanged(int index) {
  // Index -1 means no selection and is no style. Choosing "Diamond" arrives as 2 and is emitted as
  // (0, 2).
  if (presettingEnding_ || index < 0) return;
  startEnding_ = index;
  emit EndingChanged(0, Annotations::LINE_ENDING_STYLE(index));
}

void OpenShapeOptionsDialog::LineEndEndingChanged(int index) {
  if (presettingEnding_ || index < 0) return;
  endEnding_ = index;
  emit EndingChanged(1, Annotations::LINE_ENDING_STYLE(index));
}

}  // namespace Velmora::Kax

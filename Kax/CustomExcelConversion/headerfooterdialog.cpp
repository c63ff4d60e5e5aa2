/*
 * Builds a small fixed-size form of four check boxes and paints the two-tone background that other
 * dialogs can share. The two keep boxes follow their enable boxes through toggled connections made
 * in the constructor, before the initial states are set. The getters read the boxes directly, so
 * they give the current state for as long as the dialog exists, whether it was accepted or
 * cancelled.
 */
#include "Kax/CustomExcelConversion/headerfooterdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLinearGradient>
#include <QPainter>

namespace Velmora::Kax {

void PaintCECDialogBackground(QWidget* dialog, int strip) {
  QPainter painter(dialog);
  painter.setRenderHint(QPainter::Antialiasing);
  const int width = dialog->width();
  const int height = dialog->height();
  // A QRect made from two points includes both corners, hence the -1 terms. With height 124 and
  // strip 53 the grey covers rows 0 to 70 and the gradient rows 71 to 123, with no gap or overlap.
  painter.fillRect(QRect(QPoint(0, 0), QPoint(width - 1, height - strip - 1)), QColor(223, 223, 223));
  QLinearGradient gradient(QPointF(0, height - strip), QPointF(width, strip));
  gradient.setColorAt(0, QColor(10, 10, 10));
  gradient.setColorAt(1, QColor(62, 63, 63));
  painter.fillRect(QRect(QPoint(0, height - strip), QPoint(width - 1, height - 1)), QBrush(gradient));
}

namespace {

QCheckBox* HeaderFooterBox(QDialog* dialog, const char* name, const QString& text, QRect geometry) {
  auto* box = new QCheckBox(text, dialog);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(geometry);
  box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  return box;
}

}  // namespace

HeaderFooterDialog::HeaderFooterDialog(bool useHeader, bool useFooter, bool keepFirstHeader,
                                       bool keepLastFooter, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Velmora__Kax__HeaderFooterDialog"));
  resize(229, 124);
  setWindowTitle(tr("Header/Footer options"));
  m_enableHeaderCheckBox =
      HeaderFooterBox(this, "m_enableHeaderCheckBox", tr("Enable headers"), QRect(10, 10, 97, 17));
  m_enableHeaderCheckBox->setFixedWidth(97);
  m_keepFirstHeaderCheckBox =
      HeaderFooterBox(this, "m_keepFirstHeaderCheckBox", tr("Keep first header"), QRect(113, 10, 106, 17));
  // Needed by hand: setChecked(false) on a box that is already unchecked emits no toggled signal,
  // so with headers off nothing else would disable this box.
  m_keepFirstHeaderCheckBox->setEnabled(false);
  m_enableFooterCheckBox =
      HeaderFooterBox(this, "m_enableFooterCheckBox", tr("Enable footers"), QRect(10, 35, 97, 17));
  m_enableFooterCheckBox->setFixedWidth(97);
  m_keepLastHeaderCheckBox =
      HeaderFooterBox(this, "m_keepLastHeaderCheckBox", tr("Keep last footer"), QRect(113, 35, 106, 17));
  m_keepLastHeaderCheckBox->setFixedWidth(106);
  m_keepLastHeaderCheckBox->setEnabled(false);
  buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttonBox->setObjectName(QStringLiteral("buttonBox"));
  buttonBox->setGeometry(30, 83, 171, 31);
  buttonBox->setOrientation(Qt::Horizontal);
  buttonBox->setCenterButtons(true);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_enableFooterCheckBox, &QCheckBox::toggled, m_keepLastHeaderCheckBox, &QWidget::setEnabled);
  connect(m_enableHeaderCheckBox, &QCheckBox::toggled, m_keepFirstHeaderCheckBox, &QWidget::setEnabled);

  // These calls must follow the connections above, because checking an enable box is what enables
  // its keep box. A keep box takes its state even while disabled, so its getter can return true
  // with the header or footer off.
  m_enableHeaderCheckBox->setChecked(useHeader);
  m_enableFooterCheckBox->setChecked(useFooter);
  m_keepFirstHeaderCheckBox->setChecked(keepFirstHeader);
  m_keepLastHeaderCheckBox->setChecked(keepLastFooter);
  setFixedSize(size());
}

bool HeaderFooterDialog::IsHeaderEnabled() const { return m_enableHeaderCheckBox->isChecked(); }
bool HeaderFooterDialog::IsFooterEnabled() const { return m_enableFooterCheckBox->isChecked(); }
bool HeaderFooterDialog::IsKeepFirstHeader() const { return m_keepFirstHeaderCheckBox->isChecked(); }
bool HeaderFooterDialog::IsKeepLastFooter() const { return m_keepLastHeaderCheckBox->isChecked(); }

// The strip starts at 124 - 53 = 71, which is 12 pixels above the button box at 83.
void HeaderFooterDialog::paintEvent(QPaintEvent*) { PaintCECDialogBackground(this, 53); }

}  // namespace Velmora::Kax

#include "Kax/Widgets/footertoolbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <array>

#include "Kax/maindocview.h"

namespace Velmora::Kax {

namespace {

constexpr std::array<int, 10> kFooterZoomSteps = {10, 25, 50, 75, 100, 125, 150, 200, 400, 800};

}  // namespace

PageNoLineEdit::PageNoLineEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("PageNoLineEdit"));
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  setFixedWidth(56);
  setAlignment(Qt::AlignRight);
  connect(this, &QLineEdit::returnPressed, this, [this] {
    bool ok = false;
    const quint32 number = text().toUInt(&ok, 10);
    if (ok && number > 0) emit PageRequested(number);
  });
}

QString ZoomComboBox::FitWidthText() {
  static const QString text = tr("Fit Width");
  return text;
}

QString ZoomComboBox::FitPageText() {
  static const QString text = tr("Fit Page");
  return text;
}

QString ZoomComboBox::ActualSizeText() {
  static const QString text = tr("Actual Size");
  return text;
}

ZoomComboBox::ZoomComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("ZoomComboBox"));
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  addItems({FitWidthText(), FitPageText(), ActualSizeText()});
  for (int percent : kFooterZoomSteps) addItem(QStringLiteral("%1%").arg(percent));
  setCurrentText(QStringLiteral("100%"));
  lineEdit()->installEventFilter(this);
}

int ZoomComboBox::GetZoomPercent() const {
  QString text = currentText().trimmed();
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  bool ok = false;
  const int percent = text.trimmed().toInt(&ok);
  return ok && percent > 0 ? percent : 0;
}

bool ZoomComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit ZoomRequested(currentText());
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void ZoomComboBox::ZoomIn() {
  const int percent = GetZoomPercent() > 0 ? GetZoomPercent() : 100;
  for (int step : kFooterZoomSteps) {
    if (step > percent) {
      setCurrentText(QStringLiteral("%1%").arg(step));
      emit ZoomRequested(currentText());
      return;
    }
  }
}

void ZoomComboBox::ZoomOut() {
  const int percent = GetZoomPercent() > 0 ? GetZoomPercent() : 100;
  for (auto it = kFooterZoomSteps.rbegin(); it != kFooterZoomSteps.rend(); ++it) {
    if (*it < percent) {
      setCurrentText(QStringLiteral("%1%").arg(*it));
      emit ZoomRequested(currentText());
      return;
    }
  }
}

void ZoomComboBox::SelectNamed(const QString& text) {
  const int index = findText(text, Qt::MatchFixedString);  // whole text, letter case ignored
  if (index >= 0) setCurrentIndex(index);
  emit ZoomRequested(currentText());
}

void ZoomComboBox::FitWidth() { SelectNamed(FitWidthText()); }
void ZoomComboBox::FitPage() { SelectNamed(FitPageText()); }
void ZoomComboBox::ActualSize() { SelectNamed(ActualSizeText()); }

FooterToolBar::FooterToolBar(QWidget* parent)
    : QWidget(parent),
      pageField_(new PageNoLineEdit(this)),
      countLabel_(new QLabel(this)),
      zoomBox_(new ZoomComboBox(this)),
      rotateButton_(new QToolButton(this)) {
  setObjectName(QStringLiteral("FooterToolBar"));
  countLabel_->setObjectName(QStringLiteral("FooterToolBar_m_pageCountLabel"));
  countLabel_->setStyleSheet(QStringLiteral("color: white"));
  rotateButton_->setObjectName(QStringLiteral("FooterToolBar_m_rotateButton"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->addStretch(1);
  layout->addWidget(pageField_);
  layout->addWidget(countLabel_);
  layout->addSpacing(12);
  layout->addWidget(zoomBox_);
  layout->addWidget(rotateButton_);
  layout->addStretch(1);
  connect(pageField_, &PageNoLineEdit::PageRequested, this, &FooterToolBar::OnPageRequested);
}

void FooterToolBar::BindRotateButton(QAction* action) { rotateButton_->setDefaultAction(action); }

void FooterToolBar::SwapDocument(MainDocView* previous, MainDocView* current) {
  if (previous) disconnect(previous, nullptr, this, nullptr);
  view_ = current;
  if (!current) return;
  connect(current, &BasicDocView::CurrentPageNoChanged, this, &FooterToolBar::OnCurrentPageNoChanged);
  countLabel_->setText(tr("of %1").arg(current->GetPageCount()));
  OnCurrentPageNoChanged(current->GetCurrentPageNo());
}

void FooterToolBar::OnCurrentPageNoChanged(quint32 pageNumber) {
  pageField_->setText(pageNumber > 0 ? QString::number(pageNumber) : QString());
}

void FooterToolBar::OnPageRequested(quint32 pageNumber) {
  if (!view_ || pageNumber > view_->GetPageCount()) return;
  view_->GoToPage(pageNumber, true);
}

void FooterToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, GradientTop());
  gradient.setColorAt(1, GradientBottom());
  painter.fillRect(rect(), gradient);
}

}  // namespace Velmora::Kax

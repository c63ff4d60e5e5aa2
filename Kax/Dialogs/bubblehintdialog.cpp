/*
 * Draws one of three hint balloons as a masked child widget: a rounded box with a triangular
 * pointer rising from its top edge. The constructor fixes the size from the step's measured text,
 * and from then on only the pointer moves. PointerPoints supplies the triangle both to UpdateMask,
 * which cuts the widget's shape, and to paintEvent, which fills it. Whatever moves the pointer
 * must therefore renew the mask before repainting, or the new tip is clipped away.
 */
#include "Kax/Dialogs/bubblehintdialog.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

// A step other than 0 or 1 gets the last step's text, here and in the three functions below.
QString BubbleHintDialog::CaptionText(int step) {
  switch (step) {
    case 0:
      return tr("STEP 1: OPEN YOUR FILE");
    case 1:
      return tr("STEP 2: SELECT DATA YOU WANT TO CONVERT");
    default:
      return tr("STEP 3: CONVERT TO YOUR DESIRED OUTPUT FORMAT");
  }
}

QString BubbleHintDialog::DescriptionText(int step) {
  switch (step) {
    case 0:
      return tr("Use your mouse to click on \"Open\" in the \"File\" menu <CTRL+O>\n"
                "and search your hard drive for the document (document.pdf etc..)\n"
                "you want to convert");
    case 1:
      return tr("You must select the data you want to convert\n"
                "(1) Use your mouse - hold down the left button and drag your mouse over the data you "
                "want to convert;\n"
                "OR (2) Click on the \"Select All\" icon on the Main Tool Bar;\n"
                "OR (3) Use the \"Select...\" options from the \"Edit\" menu");
    default:
      return tr("The following output options can be selected on the toolbar;\n\n"
                "      Word              OpenOffice\n"
                "NOTE: To DISABLE these helper balloons, uncheck \"Show Tip Balloons\" option in \"Help\" "
                "menu <F4>");
  }
}

// Repeats one long line of DescriptionText, whose pixel width sets the balloon's width. The two
// strings must be changed together, and so must their translations, or the description no longer
// fits its box.
QString BubbleHintDialog::MeasureText(int step) {
  switch (step) {
    case 0:
      return tr("and search your hard drive for the document (document.pdf etc..)");
    case 1:
      return tr("(1) Use your mouse - hold down the left button and drag your mouse over the data you "
                "want to convert;");
    default:
      return tr("NOTE: To DISABLE these helper balloons, uncheck \"Show Tip Balloons\" option in \"Help\" "
                "menu <F4>");
  }
}

// With a caption 19 pixels high and a pointer of 20, step 0 comes to 20 + 4 * 19 = 96 pixels and
// step 2 to 20 + 7 * 19 + 10 = 163.
int BubbleHintDialog::HeightFactor(int step) {
  switch (step) {
    case 0:
      return 4;
    case 1:
      return 5;
    default:
      return 7;
  }
}

// A missing toolbar action counts as a toolbar that is shown, giving 30.
int BubbleHintDialog::FirstStepPointerX() {
  QAction* toolbar = ActionManager::Instance()->GetAction(45);
  return !toolbar || toolbar->isChecked() ? 30 : 20;
}

BubbleHintDialog::BubbleHintDialog(int radius, int pointerWidth, int pointerHeight, int step, QWidget* parent)
    : QWidget(parent),
      radius_(radius),
      pointerWidth_(pointerWidth),
      pointerHeight_(pointerHeight),
      step_(step),
      caption_(new QLabel(CaptionText(step), this)),
      description_(new QLabel(DescriptionText(step), this)),
      closeButton_(new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/MainTabWidget/close.png"),
                                    nullptr, this)) {
  setObjectName(QStringLiteral("BubbleHintDialog%1").arg(step));
  caption_->setObjectName(QStringLiteral("BubbleCaptionLabel"));
  description_->setObjectName(QStringLiteral("BubbleDescriptionLabel"));
  QFont captionFont = caption_->font();
  captionFont.setPixelSize(16);
  caption_->setFont(captionFont);
  QFont descriptionFont = description_->font();
  descriptionFont.setPixelSize(11);
  description_->setFont(descriptionFont);
  for (QLabel* label : {caption_, description_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
  }

  const bool last = step_ == 2;
  auto* top = new QHBoxLayout;
  top->addSpacing(last ? 0 : 10);
  top->addWidget(caption_, 64);
  top->addStretch();
  top->addWidget(closeButton_);
  top->addSpacing(last ? 5 : 10);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(description_);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(7, 7, 7, 7);
  // Keeps the labels below the pointer's strip, which belongs to the triangle.
  layout->addSpacing(pointerHeight_ - 1);
  layout->addLayout(top);
  layout->addSpacing(last ? 5 : 2);
  layout->addLayout(bottom);

  // Measured only after the pixel sizes were set above, since both metrics depend on the final
  // fonts.
  const int measured = QFontMetrics(description_->font()).boundingRect(MeasureText(step_)).width();
  const int captionHeight = QFontMetrics(caption_->font()).boundingRect(CaptionText(step_)).height();
  setFixedSize(measured + (last ? 10 : 30), pointerHeight_ + HeightFactor(step_) * captionHeight + (last ? 10 : 0));
  // Needs the fixed size just set, because the outline is built from width() and height().
  UpdateMask();
  // The first step's pointer moves with the main toolbar; the mask must follow before the next
  // paint, which is clipped to it.
  if (step_ == 0) {
    if (QAction* toolbar = ActionManager::Instance()->GetAction(45)) {
      // With this as context object, Qt drops the connection when the balloon is destroyed.
      connect(toolbar, &QAction::toggled, this, [this] {
        UpdateMask();
        update();
      });
    }
  }
}

// The mask's triangle is slightly wider at the base than the painted one, which leaves room for
// the antialiased slopes. For a later step 300 wide with a pointer of 20 by 15, the painted points
// are (160,15), (150,0), (140,15), and the mask's base runs from 162 to 138. The first step has an
// upright left side and grows by one pixel on the right.
QPolygon BubbleHintDialog::PointerPoints(bool forMask) const {
  const int w = width();
  const int a = pointerWidth_;
  const int t = pointerHeight_;
  const int extra = forMask ? 1 : 0;
  if (step_ == 0) {
    const int x0 = FirstStepPointerX();
    return QPolygon({QPoint(x0 + a + extra, t), QPoint(x0, 0), QPoint(x0, t)});
  }
  const int x = pointerX_ < 0 ? w / 2 : pointerX_;
  if (forMask) return QPolygon({QPoint(x + a / 2 + 2, t), QPoint(x, 0), QPoint(x - a / 2 - 2, t)});
  return QPolygon({QPoint(x + a / 2, t), QPoint(x, 0), QPoint(x - a / 2, t)});
}

// The first step stores the value too, but its pointer keeps following FirstStepPointerX.
void BubbleHintDialog::SetPointerX(int x) {
  pointerX_ = x;
  UpdateMask();
  update();
}

// The outline goes down the left side, along the bottom and up the right side, then over the
// pointer from right to left and back to its start. PointerPoints must keep that right-to-left
// order, or the polygon crosses itself.
void BubbleHintDialog::UpdateMask() {
  const int w = width();
  const int h = height();
  const int t = pointerHeight_;
  QPolygon outline({QPoint(0, t), QPoint(0, h), QPoint(w, h), QPoint(w, t)});
  outline << PointerPoints(true) << QPoint(0, t);
  setMask(QRegion(outline));
}

void BubbleHintDialog::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  {
    // The block ends the painter before the mask is set again below.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::transparent);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, pointerHeight_, width(), height() - pointerHeight_), radius_, radius_);
    QPainterPath pointer;
    pointer.addPolygon(QPolygonF(PointerPoints(false)));
    pointer.closeSubpath();
    // Merged into one path, so the translucent colour is laid once and no seam shows where the
    // pointer meets the box.
    outline = outline.united(pointer);
    painter.fillPath(outline, QColor(76, 76, 76, 230));
  }
  UpdateMask();
}

}  // namespace Velmora::Kax

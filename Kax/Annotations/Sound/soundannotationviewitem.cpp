/*
 * Shows a sound annotation as the picture its file holds or as a tinted icon, and plays it on a
 * double-click. Model signals and the options dialog feed the same colour, opacity and icon slots,
 * so a choice in the dialog is previewed on the page. After the dialog closes the item returns to
 * the model's values, and an accepted change is only announced by signal. Playback exports the
 * samples to a file and wraps them as WAV.
 */
#include "Kax/Annotations/Sound/soundannotationviewitem.h"

#include <QCoreApplication>
#include <QFile>
#include <QGraphicsSceneMouseEvent>

#include "Kax/Annotations/Sound/soundannotationpropertydialog.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/mediaplayback.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

SoundAnnotationViewItem::SoundAnnotationViewItem(SoundAnnotation* annotation, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : TintedIconViewItem(annotation, pageItem, parent, true), soundAnnotation_(annotation) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogSoundAnnotationProperties>("InDialogSoundAnnotationProperties");
    return true;
  }();
  (void)registered;
  // Set before StartIcon, since IconImagePath derives the picture's path from iconType_.
  iconType_ = soundAnnotation_->GetIconType();
  StartIcon(soundAnnotation_->GetOpacity(), new SoundAnnotationPrediciton(soundAnnotation_, this));
  connect(soundAnnotation_, &MarkupAnnotation::OpacityChanged, this, &SoundAnnotationViewItem::SetOpacity);
  connect(soundAnnotation_, &Annotation::AnnotationColorChanged, this, &SoundAnnotationViewItem::SetColor);
  // Qt calls slots in the order they were connected, so SetIcon runs before the file's appearance
  // is dropped below. That works because update() only schedules the repaint, which comes after
  // both.
  connect(soundAnnotation_, &SoundAnnotation::IconTypeChanged, this, &SoundAnnotationViewItem::SetIcon);
  // A new icon takes the place of the file's appearance.
  connect(soundAnnotation_, &SoundAnnotation::IconTypeChanged, this, [this] { ForgetFileAppearance(); });
}

// While the options dialog is open, previewing_ keeps the file's picture from covering the icon,
// which alone shows the choices being tried.
void SoundAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                    QWidget* widget) {
  // The picture the file holds for the sound, as other readers show it; the icon without one.
  if (!previewing_ && PaintFileAppearance(painter)) {
    // Calls past TintedIconViewItem, so the icon is not drawn over the file's picture.
    AnnotationViewItem::paint(painter, option, widget);
    return;
  }
  TintedIconViewItem::paint(painter, option, widget);
}

QString SoundAnnotationViewItem::IconImagePath() const { return Annotations::SoundIconImagePath(iconType_); }

void SoundAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewItem::mousePressEvent(event);
}

void SoundAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton || !prediction) return;
  MovePredictionInPage(this, event, prediction->boundingRect());
}

// Hides the preview and compares its top left corner, mapped into this item's coordinates, with
// the border's. With the border at (10, 10), a preview at (10, 14) is reported as a move, while a
// plain click leaves both equal and reports nothing.
void SoundAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  if (prediction && event->button() == Qt::LeftButton) {
    prediction->SetVisible(false);
    // Any move of the preview counts, also one along a single axis.
    const QPointF moved = mapFromItem(prediction, prediction->boundingRect().topLeft());
    if (moved != GetBorderRect().topLeft()) EmitPredictionMove();
  }
  AnnotationViewItem::mouseReleaseEvent(event);
}

void SoundAnnotationViewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  PlaySound();
}

// Bundles two steps for PlayEmbeddedMedia: one exports the samples, the other turns the exported
// file into playable contents. Both capture the model's pointer and not this item, so the model
// must outlive their use.
void SoundAnnotationViewItem::PlaySound() {
  SoundAnnotation* model = soundAnnotation_;
  MediaPlayback playback;
  playback.kind = QStringLiteral("snd");
  // Reports success whenever Export returns; a library failure leaves as an exception, so the
  // Error argument stays untouched.
  playback.exportTo = [model](const QString& path, Error*) {
    model->Export(path);
    return true;
  };
  playback.package = [model](const QString& exported, QString* extension, QByteArray* contents) {
    // The exported samples carry no header, so the rate, channels, bits and encoding have to come
    // from the model for the WAV wrapper.
    const SoundSampleFormat format{model->GetSampleRate(), model->GetChannelCount(),
                                   model->GetBitsPerSample(), model->GetSoundCompressionFormat()};
    QFile file(exported);
    *extension = QStringLiteral("wav");
    if (!file.open(QIODevice::ReadOnly)) return false;
    *contents = WrapSoundAsWav(file.readAll(), format);
    // Empty contents mean the samples could not be wrapped; the extension is cleared along with
    // the failure.
    if (!contents->isEmpty()) return true;
    extension->clear();
    return false;
  };
  playback.unplayableText =
      QCoreApplication::translate("SoundAnnotationViewItem", "This sound cannot be played.");
  IPage* page = model->GetPage();
  PlayEmbeddedMedia(nullptr, page ? static_cast<QObject*>(page->GetDocument()) : nullptr, playback,
                    &progress_);
}

void SoundAnnotationViewItem::SetIcon(Annotations::SOUND_ANNOTATION_ICON type) {
  iconType_ = type;
  // The type must already be stored here, because the picture's path is taken from it.
  RebuildIconImage();
  update();
}

void SoundAnnotationViewItem::ShowPropertiesDialog() {
  SoundAnnotation* model = soundAnnotation_;
  SoundAnnotationPropertyDialog dialog;
  dialog.SetOpacity(model->GetOpacity());
  dialog.SetTitle(model->GetTitle());
  dialog.SetSubject(model->GetSubject());
  // The colour comes first, so that the icons are tinted with it.
  dialog.SetColor(GetColor());
  for (int type = 0; type < Annotations::kSoundIconCount; ++type)
    dialog.AddIcon(Annotations::SOUND_ANNOTATION_ICON(type));
  // SetIcon falls back to the speaker for a type without a row, so the list is filled first. The
  // signals are connected after the presets, so loading them does not reach the item.
  dialog.SetIcon(iconType_);
  connect(&dialog, &MarkupOptionsForm::ColorChanged, this, &SoundAnnotationViewItem::SetColor);
  connect(&dialog, &SoundAnnotationPropertyDialog::IconChanged, this, &SoundAnnotationViewItem::SetIcon);
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, &SoundAnnotationViewItem::SetOpacity);
  previewing_ = true;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  previewing_ = false;
  // Done for OK and Cancel alike, which undoes the preview.
  iconType_ = model->GetIconType();
  ResetIcon(model->GetOpacity(), model->GetColor());
  if (!accepted) return;
  const InDialogSoundAnnotationProperties after{dialog.GetColor(), dialog.GetOpacity(), dialog.GetIconType(),
                                                dialog.GetTitle(), dialog.GetSubject()};
  // Colour, opacity and icon are read from the item, which holds the old values only because it
  // was reset above.
  const InDialogSoundAnnotationProperties before{GetColor(), opacity_, iconType_, model->GetTitle(),
                                                 model->GetSubject()};
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax

#pragma once
// The application's page of an open PDF document: the PDF library's page handle with its
// boxes, rotation and user unit, drawn (as currently edited) straight into the views' images.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

#include "Kax/AcroForms/acroformsrenderjobinfo.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Mosk::DAL {
class Annotation;
class Page;
}

namespace Velmora::Kax {

class AcroFormField;
class Annotation;
class MarkupAnnotation;
class PDFPageContentEditor;

// An annotation of a kind no item shows (RichMedia, 3D, ...): its Subtype and its rectangle in
// scene units (page units, y downwards).
struct ForeignAnnotationArea {
  QString subtype;
  QRectF rect;
};

// The appearance images of a page's form fields: one entry per field in field order, each the
// field's normal, rollover and down images.
using ImageVector = QVector<QVector<QImage>>;

class PdfPage : public BasicConversionPage {
  Q_OBJECT

 public:
  // Reads the page's rotation, user unit and boxes, and makes the content editor of pages 1
  // to 10; library errors pass through.
  PdfPage(BasicConversionDocument* document, std::shared_ptr<Mosk::DAL::Page> page, quint32 pageNumber);
  ~PdfPage() override;

  // Equal when both are PDF pages over the same page dictionary.
  bool operator==(const IPage& other) const override;
  bool operator!=(const IPage& other) const override;
  IReadOnlyDoc* GetDocument() const override { return document_; }
  int GetPageKind() const override { return 0; }
  quint32 GetPageNumber() const override { return pageNumber_; }
  void SetPageNumber(quint32 pageNumber) override { pageNumber_ = pageNumber; }
  int GetRotation() const override { return rotation_; }
  // A multiple of 90 (any sign); failures come back through `err` and keep the rotation.
  void SetRotation(int degrees, Error* err) override;
  // Turns the page by `degrees` more (a multiple of 90, any sign), as SetRotation does.
  virtual void RotateBy(int degrees, Error* err);
  // Reads the rotation from the library's page again (after its journal stepped back or
  // forth); true when it changed. The caller holds the document lock; a page that cannot be
  // read keeps the rotation it had.
  bool RefreshRotation();
  QRectF GetMediaBox() const override { return mediaBox_; }
  QRectF GetCropBox() const override { return cropBox_; }
  double GetUserUnitInInches() const override { return userUnit_ / 72.0; }
  double GetUserUnit() const override { return userUnit_; }
  // Draws the crop box (or each region) into the RGB888 image, unturned; not for printing, it
  // adds the stored appearances of the annotations of kinds no item shows
  // (Mosk::DAL::Page::RenderForeignAnnotations). A region is drawn into an image of its own
  // pixel box only. An abort ends with the library's code 16, an
  // image that cannot be had with its out-of-memory error, and both leave the page
  // renderable; any other failure clears the flag. The caller holds the document lock.
  void Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>& regions,
              bool forPrinting) override;
  // One area in page units, y downwards; an empty rectangle draws the whole crop box.
  void RenderArea(QImage* image, const std::shared_ptr<IAbortEvent>& abortEvent, const QRectF& area,
                  bool forPrinting);
  bool IsRenderable() const override { return renderable_; }

  // ---- form fields (pdfpage_forms.cpp) ----
  // Fields are numbered from 0 in the library's order of the page's field widgets. Each call
  // below takes the document lock itself; a failure is logged and copied into `err` when given.
  // The number of fields; 0 on failure.
  unsigned GetNumberOfFormFields(Error* err = nullptr);
  // A new model of field `index`, with no Qt parent; empty when the page has no such field or
  // its kind has no model. Failures are rethrown (the library's error, or an application error
  // of code 1).
  std::shared_ptr<AcroFormField> GetFormField(int index, Error* err = nullptr);
  // The fully qualified name of field `index`, also for a field whose model cannot be made;
  // empty when the library cannot tell it.
  QString GetFormFieldName(int index);
  // Whether field `index` is a signature field, which has no model: it is shown as its stored
  // appearance and left as it is. False when the library cannot tell.
  bool IsSignatureField(int index);
  // The rectangle of field `index`'s widget in scene units (page units, y downwards); null
  // when the library cannot tell.
  QRectF GetFormFieldSceneRect(int index);
  // The stored normal appearance of field `index` drawn over white into three images sized as
  // a model's Render sizes them (null ones when it gets no pixels), with its rectangle in
  // scene units (page units, y downwards) in `sceneRect`. Failures are logged and leave the
  // images white or null.
  QVector<QImage> RenderStoredFieldAppearance(int index, double zoom, double scaleX, double scaleY,
                                              QRectF* sceneRect);
  // A new field named `name` over `rect` (page units, y downwards) of kind 0 text, 1 check box,
  // 2 radio button, 3 push button, 4 combo box, 5 list box; any other kind does nothing.
  void AddNewFormField(int kind, QString name, QRectF rect, Error* err = nullptr);
  // Removes the fields with these indexes (as numbered before the call; order, repeats and
  // negative indexes do not matter) under one lock. The first failure ends the removal; the
  // fields removed before it stay removed.
  void RemoveFormFields(QList<int> indices, Error* err = nullptr);
  // Whether the zoom or the page image size differs from the last form-field render's.
  bool FormFieldsNeedRendering(double zoom, int width, int height) const;
  // On the render thread: every field's appearance images at `zoom` and the page's pixels per
  // unit, sent by FormFieldsAreRenderedSignal, and the render remembered. A page without fields
  // does nothing. Errors pass to the caller, with nothing sent and nothing remembered.
  void RenderFormFields(double zoom, double scaleX, double scaleY, int width, int height);
  const AcroFormsRenderJobInfo* GetFormFieldsRenderInfo() const { return &formFieldsRenderInfo_; }

  // ---- annotations (pdfpage_annotations.cpp) ----
  // A model of each annotation the library lists for the page (pop-ups, replies and kinds
  // without a model left out), in its order, with this page as Qt parent. Never null; empty
  // when listing fails (logged and copied into `err`).
  std::shared_ptr<QVector<Annotation*>> GetAnnotations(Error* err = nullptr);
  // Where the annotations of kinds no item shows lie (Mosk::DAL::Page::GetForeignAnnotations),
  // those a screen shows (neither Hidden nor NoView), in Annots order. Empty when listing fails
  // (logged and copied into `err`).
  QVector<ForeignAnnotationArea> GetForeignAnnotationAreas(Error* err = nullptr);
  // The object numbers of the page's Annots entries in order (0 for one written in the
  // array), of the page object and of the Annots array (0 when written in the page), read
  // without loading the annotations. False, and an empty list, when they cannot be read.
  struct AnnotationNumbers {
    qint64 page = 0;
    qint64 annots = 0;
    std::vector<std::int64_t> entries;
  };
  bool GetAnnotationNumbers(AnnotationNumbers* numbers, Error* err = nullptr);
  // The model of the Annots entry that is object `number`, made as GetAnnotations makes it;
  // null when no entry is, or it has no model.
  Annotation* CreateAnnotationModelFor(qint64 number, Error* err = nullptr);
  // Takes the model's annotation out of the page with its pop-up and its replies, under the
  // document lock. Library errors pass to the caller.
  void RemoveAnnotation(Annotation* model);
  // A new sticky note at the end of the page's annotations, a reply to `repliedTo` titled
  // `title`, under the document lock: its model, with no Qt parent. Library errors pass to the
  // caller.
  MarkupAnnotation* AddStickyNote(Annotation* repliedTo, const QString& title);
  // A new annotation of the model type `type` (ANNOTATION_TYPE) at the end of the page's
  // annotations, with no name, under the document lock: its model, with no Qt parent; null for a
  // type without model. Library errors pass to the caller.
  Annotation* AddAnnotation(int type);

  // ---- printing (pdfpage_print.cpp) ----
  // Draws over the whole page RenderArea drew into `image` what a printout adds to its
  // content: the printable form fields, in the values being filled in, and the printable
  // annotations (a highlight, squiggly or strike-out without an appearance drawn as the page
  // view draws it, over the others). An entry that cannot be drawn is logged, a line each, and left out; nothing is
  // thrown. The caller holds the document lock.
  void RenderPrintAnnotations(QImage* image);
  // Draws over the whole page RenderArea drew into `image` the form fields the page view shows
  // (without the Hidden or NoView flag), in the values being filled in, as their items draw
  // them. An entry that cannot be drawn is logged and left out; nothing is thrown. Takes the
  // document lock.
  void RenderShownFormFields(QImage* image);
  // Draws over the whole page RenderArea drew into `image` the annotations the page view shows,
  // each top-level annotation without the Hidden or NoView flag in Annots order: from its
  // normal appearance as its item draws it (RenderAppearanceOver, multiplied in where the
  // appearance multiplies), or without one from the appearance the library would write for it
  // (a square, circle, line, polygon, ink or note the page view draws from its entries; a
  // highlight, squiggly or strike-out per quadrilateral, as its item draws it). An entry that cannot be drawn is logged
  // and left out; nothing is thrown but an abort (the library's code 16) when `abortEvent`
  // is set between two entries. Takes the document lock for each entry; called on the thread
  // of the annotation items (the library's reference counts are not shared across threads).
  void RenderShownAnnotations(QImage* image, const std::shared_ptr<IAbortEvent>& abortEvent);
  // Whether the annotation has a normal appearance the view can draw; takes the document lock,
  // false on any library error (logged).
  bool HasAppearance(const std::shared_ptr<Mosk::DAL::Annotation>& annotation);
  // The part of `pageImage` (the whole crop box, as RenderArea draws it) under the annotation's
  // Rect with its normal appearance drawn over it, so that its blending and opacity meet the
  // page as they do in the file; `pixels` receives where that part lies in `pageImage`. A null
  // image when there is no appearance, the Rect misses the image or the library fails (logged).
  // Takes the document lock. An appearance that multiplies its colours into the page (a
  // highlighter's) is drawn over white instead, `multiply` set: the caller multiplies it in.
  // With `generated`, the appearance drawn is the one the library writes for an annotation
  // without one (squares, circles, lines, polygons, ink, notes), the document unchanged.
  QImage RenderAppearanceOver(const std::shared_ptr<Mosk::DAL::Annotation>& annotation,
                              const QImage& pageImage, QRect* pixels, bool* multiply, bool generated = false);
  // The annotation's normal appearance alone, for a page image of `pageSize` pixels (the whole
  // crop box): a premultiplied ARGB image of the pixels under its Rect (`pixels` receives where
  // they lie), see-through where the appearance draws nothing, so that it goes over whatever
  // shows there (the page, the annotations before it) as the file stacks them. An appearance
  // that multiplies its colours into the page is drawn over white instead, `multiply` set. A
  // null image as RenderAppearanceOver. Takes the document lock.
  QImage RenderAppearanceLayer(const std::shared_ptr<Mosk::DAL::Annotation>& annotation, QSize pageSize,
                               QRect* pixels, bool* multiply);

  const std::shared_ptr<Mosk::DAL::Page>& GetLibraryPage() const { return page_; }
  // The page's content editor, made on first request for pages after the tenth; null when the
  // library cannot make one (logged).
  PDFPageContentEditor* GetContentEditor();
  bool HasContentEditor() const { return contentEditor_ != nullptr; }

 public slots:
  // Tells the views that these areas of the page's content changed.
  void UpdatePageArea(QList<QRectF> areas);

 signals:
  void FormFieldsAreRenderedSignal(Velmora::Kax::ImageVector images);

 private:
  void CreateContentEditor();
  // Inside a catch block: logs the exception being handled under `function` (any other than the
  // library's as "Some unknown exception is caught") and copies it into `err` when given, as an
  // application error of code 1 for any other than the library's.
  static void ReportCaught(const char* sourceFile, int line, const char* function, Error* err);

  std::shared_ptr<Mosk::DAL::Page> page_;
  IReadOnlyDoc* document_;
  quint32 pageNumber_;
  QRectF cropBox_;
  QRectF mediaBox_;
  int rotation_ = 0;
  double userUnit_ = 1.0;
  bool renderable_ = true;
  PDFPageContentEditor* contentEditor_ = nullptr;
  AcroFormsRenderJobInfo formFieldsRenderInfo_;
};

}  // namespace Velmora::Kax

#pragma once
// The application's model of one annotation of a PDF page, over the PDF library's annotation.
// The page is the model's Qt parent and deletes the models callers did not delete. Every call
// into the library takes the document lock; a failure is logged and answered with a default.
#include <QObject>
#include <QRectF>
#include <functional>
#include <memory>

namespace Velmora::Mosk::DAL {
class Annotation;
}

namespace Velmora::Kax {

class IPage;

// What each model's GetType answers. 19 and 21 to 24 are free.
enum ANNOTATION_TYPE : int {
  AnnotationStickyNote = 0,
  AnnotationLink = 1,
  AnnotationFreeText = 2,
  AnnotationLine = 3,
  AnnotationSquare = 4,
  AnnotationCircle = 5,
  AnnotationPolygon = 6,
  AnnotationPolyLine = 7,
  AnnotationHighlight = 8,
  AnnotationUnderline = 9,
  AnnotationSquiggly = 10,
  AnnotationStrikeOut = 11,
  AnnotationStamp = 12,
  AnnotationCaret = 13,
  AnnotationInk = 14,
  AnnotationPopUp = 15,
  AnnotationFileAttachment = 16,
  AnnotationSound = 17,
  AnnotationMovie = 18,
  AnnotationScreen = 20,
  AnnotationBase = 25,
  AnnotationMarkupBase = 26,
  AnnotationTextMarkupBase = 27,
};

class Annotation : public QObject {
  Q_OBJECT

 public:
  Annotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page);
  ~Annotation() override;

  virtual int GetType() const { return AnnotationBase; }
  // The annotation's rectangle in scene coordinates (y downwards); a null rectangle when the
  // library cannot read it.
  virtual QRectF GetBoundingRect();

  const std::shared_ptr<Mosk::DAL::Annotation>& GetLibraryAnnotation() const { return annotation_; }
  IPage* GetPage() const { return page_; }

 protected:
  // Runs `call` under the page's document lock (unlocked when the page has no document). A
  // library error or any other exception is logged with the caller's source place and
  // `function`, and answered with false.
  bool CallLibrary(const char* sourceFile, int line, const char* function, const std::function<void()>& call);

 private:
  IPage* page_;
  std::shared_ptr<Mosk::DAL::Annotation> annotation_;
};

}  // namespace Velmora::Kax

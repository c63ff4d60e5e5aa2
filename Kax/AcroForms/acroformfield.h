#pragma once
// The application's model of one form field (one widget) of a PDF page, over the PDF library's
// field. Models are made afresh by PdfPage::GetFormField and held only for one operation. Every
// call into the library is made under the document lock (recursive, so calls may nest).
//
// The property map (QMap<QString, QVariant>) is what field items, the properties dialog and the
// undo commands exchange; ApplyProperties writes the keys a model knows back into the field.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace Velmora::Mosk::DAL {
class FormField;
}

namespace Velmora::Kax {

class PDFAction;
class PdfPage;

class AcroFormField : public QObject {
  Q_OBJECT

 public:
  // The field kind codes of the form-field editors' signals and slots.
  enum FormFieldsTypes : int {
    FormFieldText = 0,
    FormFieldCheckBox = 1,
    FormFieldRadioButton = 2,
    FormFieldPushButton = 3,
    FormFieldComboBox = 4,
    FormFieldListBox = 5,
    FormFieldNone = 6,
  };
  // The background of generated appearances as the editors name it.
  enum GraphicsTemplates : unsigned {
    LightGray = 0,
    Gray = 1,
    DarkGray = 2,
    Custom = 3,
  };
  // The common flag ids, passed to the library unchanged.
  enum CommonFlag : int { FlagReadOnly = 0, FlagRequired = 1, FlagHidden = 2, FlagLocked = 3 };

  // Reads the field's rectangle under the document lock; library errors pass through.
  AcroFormField(std::shared_ptr<Mosk::DAL::FormField> field, PdfPage* page, QObject* parent);
  // Lets go of the library's field under the document lock; the page must still be there.
  ~AcroFormField() override;

  virtual int GetType() const { return FormFieldNone; }
  // Draws the field's normal, rollover and down appearances into the first three images (fewer
  // when the vector is shorter) at `zoom` times `scaleX` and `scaleY` pixels per page unit. An
  // image the field gets no pixels for (0 wide or high) is left null.
  virtual void Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images);
  // Render under the document lock, then PictureRendered.
  void RenderAndNotify(double zoom, double scaleX, double scaleY, QVector<QImage>* images);
  // Writes the keys of the map this model knows; values that do not convert are ignored.
  virtual void ApplyProperties(const QMap<QString, QVariant>& properties);

  // The field rectangle in page units with y downwards (top = -PDF top).
  QRectF GetSceneRect();
  void SetSceneRect(const QRectF& rect);
  QRectF GetCachedSceneRect() const { return sceneRect_; }
  // dx, dy in page units, y upwards; the cached rectangle stays as it was.
  void MoveBy(double dx, double dy);
  // A dimension of -1 (or less) is kept; the left and top edges stay.
  void SetSize(double width, double height);
  void MoveLeftEdgeTo(double x);
  void MoveBottomEdgeTo(double y);

  QColor GetTextColor();
  void SetTextColor(const QColor& color);
  // 0 means automatic.
  float GetTextSize();
  void SetTextSize(double size);
  bool GetFlag(int id);
  void SetFlag(int id, bool value);
  // The widget asks not to be shown on screen (Hidden or NoView): it is neither drawn nor
  // clicked while the form is filled.
  bool IsHiddenOnScreen();
  GraphicsTemplates GetGraphicsTemplate();
  // Custom leaves the stored template as it is.
  void SetGraphicsTemplate(GraphicsTemplates value);
  QString GetToolTip();
  void SetToolTip(const QString& text);
  // T and the fully qualified name.
  QString GetPartialName();
  QString GetFullName();
  void SetPartialName(const QString& name);

  // Sizes the first three images for the field at this zoom (see Render) and stores the size.
  void PrepareImages(double zoom, double scaleX, double scaleY, QVector<QImage>* images);
  // The size of the images of a field over `rect` (scene units) on a page cropped to `crop`:
  // 0 by 0 when it gets no pixels, and no more pixels than the page's own image at this zoom
  // nor than any view image may hold.
  static QSize ImageSize(const QRectF& rect, const QRectF& crop, double zoom, double scaleX, double scaleY);
  int GetImageWidth() const { return imageWidth_; }
  int GetImageHeight() const { return imageHeight_; }

  // What a click on the field (a push button, a check box, a radio button) asks for: the
  // widget's action (A, else the mouse-up action of AA), else the field's; a new wrapper that
  // belongs to the caller, null when there is none. Library errors pass to the caller.
  PDFAction* GetClickAction();

  const std::shared_ptr<Mosk::DAL::FormField>& GetLibraryField() const { return field_; }
  PdfPage* GetPage() const { return page_; }

 signals:
  void PictureRendered();

 protected:
  // Applies "GraphicsTemplates" when the map holds it (a value that is no number is ignored);
  // true when the key is there.
  bool ApplyGraphicsTemplate(const QMap<QString, QVariant>& properties);
  // What the kinds' ApplyProperties share: the template first, then each key of the map, in the
  // map's order, that `handle` takes (answering true), then the rest through the base.
  void ApplyKindProperties(const QMap<QString, QVariant>& properties,
                           const std::function<bool(const QString& key, const QVariant& value)>& handle);
  // For RenderStates: text is drawn into every image but the down one (image 2).
  static bool TextUnlessDown(int state) { return state != 2; }
  // Draws appearance i into each prepared image (appearance `onlyState` into all of them when it
  // is 0 or more); `withText(i)` says whether text is drawn into image i.
  void RenderStates(double zoom, double scaleX, double scaleY, QVector<QImage>* images,
                    bool (*withText)(int state), int onlyState = -1);

 private:
  PdfPage* page_;
  std::shared_ptr<Mosk::DAL::FormField> field_;
  QRectF sceneRect_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
};

}  // namespace Velmora::Kax

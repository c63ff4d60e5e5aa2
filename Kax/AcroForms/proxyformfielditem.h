#pragma once
// The scene item of one form field on its page: it keeps the field's geometry in step with its
// background (the appearance images), drag frame, hover border and border rectangle, shares its
// z-value with the background, carries the field's name, required flag and tool tip, and fills
// the common keys of the property map from the field's model. Tab moves the keyboard focus to
// the page's next field; a read-only field, and every field of a document that may not be
// filled, swallows the events that would edit it. Widgets of the field kinds come on top of
// this item.
//
// The live editor (the kind's widget) is made only when it is asked for, and hosted only while
// the field is being filled: from the moment the item takes the focus or a press until the focus
// leaves it for good, when the editor is let go. At rest the field shows its appearance images
// alone, so that a form of thousands of fields holds no window of its own for each of them.
#include <QGraphicsProxyWidget>
#include <QMap>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace Velmora::Kax {

class AcroFormField;
class BackgroundWidgetItem;
class BorderRectangle;
class EditHoverIndicatorBorder;
class FormFieldsControler;
class FormFieldsPrediction;

class ProxyFormFieldItem : public QGraphicsProxyWidget {
  Q_OBJECT

 public:
  // The name is the model's: the fully qualified one for check boxes and radio buttons, the
  // partial one otherwise. A null model makes a placeholder item with no name.
  ProxyFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                     std::shared_ptr<AcroFormField> model, QGraphicsItem* parent);
  ~ProxyFormFieldItem() override;

  int GetType() const { return type_; }
  const std::shared_ptr<AcroFormField>& GetModel() const { return model_; }
  BackgroundWidgetItem* GetBackground() const { return background_; }
  BorderRectangle* GetBorderRect() const { return borderRect_; }
  FormFieldsPrediction* GetFrame() const { return frame_; }
  EditHoverIndicatorBorder* GetHoverIndicator() const { return hover_; }
  void SetPrediction(FormFieldsPrediction* frame) { frame_ = frame; }
  void SetHoverIndicator(EditHoverIndicatorBorder* hover) { hover_ = hover; }

  virtual void SetInteractionSubMode(int subMode);
  // Takes `widget` as the live editor in place of the one held (which goes); it is hosted at
  // once when the field is being filled, else when it next is.
  virtual void SetWidget(QWidget* widget);
  // The live editor, made now when there is none (not hosted by that); null for a kind without
  // one.
  QWidget* GetEditor();
  // Whether the editor is hosted, that is the field is being filled.
  bool IsEditorHosted() const { return editor_ && widget() == editor_; }
  // Renders the appearance images anew from the model and shows them.
  virtual void UpdateAppearance();
  virtual QString GetName() const { return name_; }
  // Also relabels the hover border.
  virtual void SetName(const QString& name);
  // The common keys and "Name" (the partial name). Library errors pass to the caller.
  virtual void GetProperties(QMap<QString, QVariant>& properties);
  // After the model took the map: sets `repaint` when the look must be rendered again; the
  // items of the field kinds render it.
  virtual void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties);

  // A value the user entered and the item holds back until the field loses the focus (typed
  // text, a list's selection) goes to the page controller as a fill now. Nothing by default.
  virtual void CommitEdit() {}

  // Hands the appearance images to the background.
  void SetBackgroundImages(const QVector<QImage>& images);
  // Item pixels; the same rectangle goes to the background, frame, border and hover border.
  void SetGeometry(const QRectF& rect);
  QRectF GetGeometry() const { return geometry_; }
  void MoveBy(double dx, double dy);
  // The top edge to `y`, the left edge staying.
  void SetTop(double y);
  void SetRequired(bool required);
  bool IsRequired() const { return required_; }
  // The tool tip of the border rectangle, shown as plain text: markup in the file's text is
  // shown, never interpreted.
  void SetToolTip(const QString& text);
  bool IsHiddenField() const { return hidden_; }
  void SetHiddenField(bool hidden) { hidden_ = hidden; }
  // The item and its background; the value is kept for items that rise above the others for a
  // while.
  void SetZValue(qreal z);
  qreal GetStoredZValue() const { return storedZ_; }
  void DeleteBackground();

 protected:
  // Tab asks the page controller to focus the next field; the hosted widget never sees it.
  // Read-only fields, and every field of a document whose permissions forbid filling forms,
  // swallow key presses, mouse presses, releases and double-clicks, context menus and drops.
  bool event(QEvent* event) override;
  // A focus gained for no particular reason does not reach the hosted widget.
  void focusInEvent(QFocusEvent* event) override;
  // Hover moves are not passed on to the hosted widget.
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  // Mouse events never reach the page item below.
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  // Takes the focus, then handles the click as one more press.
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  FormFieldsControler* GetControler() const { return controler_; }
  // A new live editor filled from the model, or null; the item owns it.
  virtual QWidget* MakeEditor() { return nullptr; }
  // `editor` is going: the kind forgets every pointer into it.
  virtual void EditorDropped(QWidget* editor) { (void)editor; }
  // While true the editor stays though the focus left (an open drop-down list, say).
  virtual bool KeepsEditor() const { return false; }
  // Hosts the editor, made first when there is none; nothing for a field that may not be
  // filled.
  void HostEditor();
  // Unhosts and destroys the editor; the next filling makes a new one from the model.
  void DropEditor();
  // False when the document's permissions forbid filling its forms.
  bool MayFill() const;
  // False for a read-only field and for every field of a document that may not be filled.
  bool IsFillable() const { return !readOnly_ && MayFill(); }
  // Runs work that reaches the library. A library error or any other exception is logged with
  // `function`, and the view tells the user of the field's problem (once per field); the field
  // stays as the library left it.
  // True when the work ran through.
  bool RunReporting(const char* function, const std::function<void()>& work);
  // The model's three appearance images at the page item's zoom and scales.
  QVector<QImage> RenderModel();
  // Runs the field's click action (AcroFormField::GetClickAction), if it has one, on the page's
  // view once the release is through the scene, as a link's is run: the action may ask the
  // user first, and one the program does not carry out (JavaScript, ...) is told in words.
  // `changed`: the click has already changed the field (a box flipped), which the words say.
  void FollowClickAction(bool changed = false);

 private slots:
  void DrawBorderRect();

 private:
  // Gives the item's geometry to the frame, the hover border and the background.
  void UpdateCompanions();

  FormFieldsControler* controler_;
  BackgroundWidgetItem* background_;
  BorderRectangle* borderRect_;
  FormFieldsPrediction* frame_ = nullptr;
  EditHoverIndicatorBorder* hover_ = nullptr;
  QWidget* editor_ = nullptr;
  std::shared_ptr<AcroFormField> model_;
  int type_ = 6;
  QString name_;
  QRectF geometry_;
  bool hidden_ = false;
  bool required_ = false;
  bool readOnly_ = false;
  int subMode_ = 2;
  qreal storedZ_ = 0;
};

}  // namespace Velmora::Kax

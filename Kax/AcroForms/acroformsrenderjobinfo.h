#pragma once
// The zoom factor and image size of a page's last form-field render, so that the render thread
// draws the fields again only when the main view's zoom or page image size changes. A plain
// value the page holds, so that a page costs no Qt object for it.

namespace Velmora::Kax {

class AcroFormsRenderJobInfo {
 public:
  // False only when all three equal the stored values (the zoom compared exactly).
  bool Differs(double zoom, int width, int height) const {
    return zoom != zoom_ || width != width_ || height != height_;
  }
  void Set(double zoom, int width, int height) {
    zoom_ = zoom;
    width_ = width;
    height_ = height;
  }
  double GetZoom() const { return zoom_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 private:
  // Nothing rendered yet: no real page image is -1 pixels wide.
  double zoom_ = 1.0;
  int width_ = -1;
  int height_ = -1;
};

}  // namespace Velmora::Kax

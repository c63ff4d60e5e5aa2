// Drawing object of the HTML pages the conversion writes.
//
// A page's script block makes one jsGraphics object, records figures with setColor,
// setStroke, fillRect, fillPolygon and drawLine (coordinates in CSS pixels from the top left
// of the page box), and calls paint(): paint writes, where its script element stands, one SVG
// element at the origin of the enclosing page box, holding the figures recorded since the
// last paint, each in the colour and stroke width in force when it was recorded.
(function (global) {
  "use strict";

  var SVG_NS = "http://www.w3.org/2000/svg";

  function number(value) {
    var n = Number(value);
    return isFinite(n) ? n : 0;
  }

  // Only "#" and six hex digits reach the markup; anything else draws black.
  function colour(value) {
    return /^#[0-9a-fA-F]{6}$/.test(String(value)) ? String(value) : "#000000";
  }

  function jsGraphics() {
    this.colour = "#000000";
    this.stroke = 1;
    this.figures = [];
  }

  jsGraphics.prototype.setColor = function (value) {
    this.colour = colour(value);
  };

  jsGraphics.prototype.setStroke = function (width) {
    var w = number(width);
    this.stroke = w > 0 ? w : 1;
  };

  jsGraphics.prototype.fillRect = function (x, y, width, height) {
    this.figures.push('<rect x="' + number(x) + '" y="' + number(y) + '" width="' +
                      Math.max(0, number(width)) + '" height="' + Math.max(0, number(height)) +
                      '" fill="' + this.colour + '"/>');
  };

  jsGraphics.prototype.fillPolygon = function (xs, ys) {
    var points = [];
    var count = Math.min(xs ? xs.length : 0, ys ? ys.length : 0);
    for (var k = 0; k < count; k++) points.push(number(xs[k]) + "," + number(ys[k]));
    if (points.length === 0) return;
    this.figures.push('<polygon points="' + points.join(" ") + '" fill="' + this.colour + '"/>');
  };

  jsGraphics.prototype.drawLine = function (x1, y1, x2, y2) {
    this.figures.push('<line x1="' + number(x1) + '" y1="' + number(y1) + '" x2="' + number(x2) +
                      '" y2="' + number(y2) + '" stroke="' + this.colour + '" stroke-width="' +
                      this.stroke + '" stroke-linecap="square"/>');
  };

  jsGraphics.prototype.paint = function () {
    if (this.figures.length === 0) return;
    document.write('<svg xmlns="' + SVG_NS + '" style="position:absolute;left:0px;top:0px;' +
                   'width:100%;height:100%;overflow:visible;pointer-events:none">' +
                   this.figures.join("") + "</svg>");
    this.figures = [];
  };

  global.jsGraphics = jsGraphics;
})(this);

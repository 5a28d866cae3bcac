#pragma once
// Screen points and rectangles of the views' pure geometry (no toolkit types).
namespace vt {

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

struct RectF {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2f centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  // A rectangle with a zero, negative or non-finite side has nothing to draw.
  bool drawable() const { return width() > 0.0f && height() > 0.0f; }
};

}  // namespace vt

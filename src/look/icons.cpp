/*
 * Paints small icons and marks straight into an ImDrawList, most of them sized as fractions of the
 * rectangle they are given. Strokes are built as paths by the local helpers so their coordinates
 * land exactly where specified. The filled star goes through fill_star_shape, which writes its own
 * vertices and indices because the toolkit's convex fill cannot fill a concave outline. The paint
 * functions are independent and keep no state beyond the draw list's current path, which each one
 * strokes or fills before it returns.
 */
#include "look/icons.h"

#include <cmath>
#include <initializer_list>

#include "look/style.h"

namespace vt {

namespace {

// Paths, not AddLine/AddRect/AddCircle: those shift or shrink by half a pixel,
// and the icons are specified on exact coordinates.
void line(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 c, float w) {
  dl->PathLineTo(a);
  dl->PathLineTo(b);
  dl->PathStroke(c, 0, w);
}

void circle(ImDrawList* dl, ImVec2 centre, float r, ImU32 c, float w) {
  // 32 arc points with the last one left off, so that the closed stroke draws the final segment
  // rather than doubling the first point.
  const int n = 32;
  dl->PathArcTo(centre, r, 0.0f, 2.0f * IM_PI * (n - 1) / n, n - 1);
  dl->PathStroke(c, ImDrawFlags_Closed, w);
}

// A closed polygon (clockwise on screen), concave or not, filled as one mesh:
// a fan from `centre`, which must see every edge, over the vertices pulled in
// by half the fringe, and one anti-aliased fringe along the outline. Triangles
// filled one by one each get a fringe of their own, and those show as seams
// along the edges they share.
void fill_star_shape(ImDrawList* dl, ImVec2 centre, const ImVec2* v, int n, ImU32 c) {
  const bool aa = (dl->Flags & ImDrawListFlags_AntiAliasedFill) != 0;
  // Inner vertices move in by half the fringe and outer ones out by the same amount, so the fringe
  // straddles the true outline.
  const float half = aa ? dl->_FringeScale * 0.5f : 0.0f;
  const ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // The same colour with zero alpha, used for the fringe's outer edge.
  const ImU32 clear = c & ~IM_COL32_A_MASK;
  // Reserves n fan triangles plus two fringe triangles per edge, and one centre vertex plus one or
  // two vertices per corner; the 10-point star with anti-aliasing reserves 90 indices and 21
  // vertices.
  dl->PrimReserve(n * 3 + (aa ? n * 6 : 0), 1 + n * (aa ? 2 : 1));
  // Indices count from the current vertex index, read before any vertex is written.
  const auto base = static_cast<unsigned>(dl->_VtxCurrentIdx);
  // With anti-aliasing each corner's inner and outer vertices sit next to each other, so corner
  // i's inner vertex is at base + 1 + 2i.
  const unsigned stride = aa ? 2 : 1;
  dl->PrimWriteVtx(centre, uv, c);
  for (int i = 0; i < n; ++i) {
    // Miter of the two edges' outward normals, as the toolkit's own fills do.
    const ImVec2 p0 = v[(i + n - 1) % n], p1 = v[i], p2 = v[(i + 1) % n];
    auto normal = [](ImVec2 a, ImVec2 b) {
      float dx = b.x - a.x, dy = b.y - a.y;
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len > 0.0f) dx /= len, dy /= len;
      // Rotating the edge direction this way points outward for an outline that runs clockwise on
      // screen, where y grows downward.
      return ImVec2(dy, -dx);
    };
    const ImVec2 n0 = normal(p0, p1), n1 = normal(p1, p2);
    float mx = (n0.x + n1.x) * 0.5f, my = (n0.y + n1.y) * 0.5f;
    const float d2 = mx * mx + my * my;
    // Dividing the averaged normal by its squared length gives the miter; the cap of 100 bounds it
    // at very sharp corners, and a near-zero average is left as it is.
    if (d2 > 1e-6f) {
      const float inv = std::fmin(1.0f / d2, 100.0f);
      mx *= inv, my *= inv;
    }
    dl->PrimWriteVtx(ImVec2(p1.x - mx * half, p1.y - my * half), uv, c);
    if (aa) dl->PrimWriteVtx(ImVec2(p1.x + mx * half, p1.y + my * half), uv, clear);
  }
  for (int i = 0; i < n; ++i) {
    const unsigned in0 = base + 1 + stride * static_cast<unsigned>(i);
    const unsigned in1 = base + 1 + stride * static_cast<unsigned>((i + 1) % n);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(in0));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(in1));
    if (!aa) continue;
    // The two triangles join the edge's inner and outer vertices into a quad that fades from the
    // colour to transparent.
    for (unsigned k : {in0, in1, in1 + 1, in1 + 1, in0 + 1, in0}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(k));
  }
}

void rect_outline(ImDrawList* dl, ImVec2 a, ImVec2 b, float rounding, ImU32 c, float w) {
  dl->PathRect(a, b, rounding);
  dl->PathStroke(c, ImDrawFlags_Closed, w);
}

ImRect shrunk(const ImRect& r, float by) {
  return ImRect(r.Min.x + by, r.Min.y + by, r.Max.x - by, r.Max.y - by);
}

}  // namespace

void paint_chevron(ImDrawList* dl, float x, float y, bool open) {
  const ImU32 c = col::text_muted;
  if (open) {
    // Open, the chevron is a V 8 points wide with its tip 2 below y; closed, it is the same shape
    // pointing right.
    line(dl, {x - 4.0f, y - 1.2f}, {x, y + 2.0f}, c, 1.4f);
    line(dl, {x, y + 2.0f}, {x + 4.0f, y - 1.2f}, c, 1.4f);
  } else {
    line(dl, {x - 1.2f, y - 4.0f}, {x + 2.0f, y}, c, 1.4f);
    line(dl, {x + 2.0f, y}, {x - 1.2f, y + 4.0f}, c, 1.4f);
  }
}

void paint_star(ImDrawList* dl, float x, float y, float radius, bool filled, ImU32 colour) {
  ImVec2 v[10];
  for (int i = 0; i < 10; ++i) {
    // Vertices are 36 degrees apart, starting at the top and running clockwise on screen as
    // fill_star_shape needs; even ones are tips, and odd ones are inner corners at 0.45 of the
    // radius.
    const float angle = static_cast<float>(i) * IM_PI / 5.0f - IM_PI / 2.0f;
    const float d = (i % 2 == 0) ? radius : 0.45f * radius;
    v[i] = ImVec2(x + std::cos(angle) * d, y + std::sin(angle) * d);
  }
  if (filled) {
    // The star is concave: the toolkit's convex fill would fan from a tip.
    fill_star_shape(dl, ImVec2(x, y), v, 10, colour);
  } else {
    for (int i = 0; i < 10; ++i) line(dl, v[i], v[(i + 1) % 10], colour, 1.2f);
  }
}

void paint_reject_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 2.0f);
  const ImVec2 c = in.GetCenter();
  // The ring's radius is 0.45 of the shorter side of the inset rectangle.
  const float r = 0.45f * std::fmin(in.GetWidth(), in.GetHeight());
  circle(dl, c, r, colour, 1.2f);
  // The bar reaches 0.7 r along each axis from the centre, which is about 0.99 r along the
  // diagonal, so its ends stay just inside the ring.
  line(dl, {c.x - 0.7f * r, c.y - 0.7f * r}, {c.x + 0.7f * r, c.y + 0.7f * r}, colour, 1.2f);
}

void paint_grid_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 2.0f);
  const float hx = in.GetWidth() / 2.0f, hy = in.GetHeight() / 2.0f;
  const ImVec2 offsets[4] = {{0, 0}, {0, hy}, {hx, 0}, {hx, hy}};  // TL, BL, TR, BR
  for (const ImVec2& o : offsets) {
    // Each cell starts half a point in and is one point smaller than a quarter, which leaves a
    // 1-point gap between neighbouring cells.
    const ImVec2 a(in.Min.x + 0.5f + o.x, in.Min.y + 0.5f + o.y);
    rect_outline(dl, a, ImVec2(a.x + hx - 1.0f, a.y + hy - 1.0f), 1.0f, colour, 1.2f);
  }
}

void paint_stack_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 2.0f);
  // With a 20-point rectangle (16 inside), the squares are 9.92 points and the last one ends at
  // 14.92, inside the inset.
  const float sx = 0.62f * in.GetWidth(), sy = 0.62f * in.GetHeight();
  for (float o : {0.0f, 2.5f, 5.0f}) {
    const ImVec2 a(in.Min.x + o, in.Min.y + o);
    rect_outline(dl, a, ImVec2(a.x + sx, a.y + sy), 1.5f, colour, 1.2f);
  }
}

void paint_check_icon(ImDrawList* dl, const ImRect& r, ImU32 colour) {
  const float w = r.GetWidth(), h = r.GetHeight();
  // The three points are the left middle, the lower left third and the upper right, as fractions
  // of the rectangle.
  dl->PathLineTo({r.Min.x + 0.08f * w, r.Min.y + 0.55f * h});
  dl->PathLineTo({r.Min.x + 0.38f * w, r.Min.y + 0.85f * h});
  dl->PathLineTo({r.Max.x - 0.08f * w, r.Min.y + 0.18f * h});
  dl->PathStroke(colour, 0, 1.6f);
}

void paint_star_in_rect(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImVec2 c = rect.GetCenter();
  paint_star(dl, c.x, c.y, 0.38f * rect.GetWidth(), true, colour);
}

void paint_ring_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImVec2 c = rect.GetCenter();
  circle(dl, c, 0.3f * rect.GetWidth(), colour, 1.2f);
  dl->AddCircleFilled(c, 0.12f * rect.GetWidth(), colour);
}

void paint_disk_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 1.5f);
  const float w = in.GetWidth(), h = in.GetHeight();
  rect_outline(dl, in.Min, in.Max, 1.5f, colour, 1.2f);
  // Shutter at the top, label at the bottom.
  dl->AddRectFilled({in.Min.x + 0.25f * w, in.Min.y}, {in.Max.x - 0.25f * w, in.Min.y + 0.32f * h}, colour);
  rect_outline(dl, {in.Min.x + 0.2f * w, in.Min.y + 0.55f * h}, {in.Max.x - 0.2f * w, in.Max.y}, 0.0f, colour,
               1.0f);
}

void paint_palette_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 1.5f);
  const ImVec2 c = in.GetCenter();
  const float r = 0.5f * std::fmin(in.GetWidth(), in.GetHeight());
  // An open ring, the thumb hole at its lower right, and three paint dots.
  dl->PathArcTo(c, r, 0.35f * IM_PI, 2.15f * IM_PI, 24);
  dl->PathStroke(colour, 0, 1.2f);
  dl->AddCircleFilled({c.x + 0.45f * r, c.y + 0.45f * r}, 0.18f * r, colour);
  // Dots sit 0.55 r out at 1.05π, 1.4π and 1.75π, which runs from the left round to the upper
  // right, since these angles point upward on screen.
  for (float a : {1.05f, 1.4f, 1.75f})
    dl->AddCircleFilled({c.x + 0.55f * r * std::cos(a * IM_PI), c.y + 0.55f * r * std::sin(a * IM_PI)},
                        0.16f * r, colour);
}

void paint_trophy_icon(ImDrawList* dl, const ImRect& rect, ImU32 colour) {
  const ImRect in = shrunk(rect, 1.5f);
  const float w = in.GetWidth(), h = in.GetHeight(), cx = in.GetCenter().x;
  // Cup, two handles, stem and base.
  dl->PathLineTo({in.Min.x + 0.22f * w, in.Min.y});
  dl->PathLineTo({in.Max.x - 0.22f * w, in.Min.y});
  // The two rim points followed by the half circle from 0 to π, which bulges downward on screen,
  // form a convex bowl for PathFillConvex.
  dl->PathArcTo({cx, in.Min.y + 0.18f * h}, 0.28f * w, 0.0f, IM_PI, 12);
  dl->PathFillConvex(colour);
  // The left handle is a half circle from π/2 to 3π/2 bulging left; the right handle mirrors it.
  dl->PathArcTo({in.Min.x + 0.22f * w, in.Min.y + 0.2f * h}, 0.16f * w, 0.5f * IM_PI, 1.5f * IM_PI, 8);
  dl->PathStroke(colour, 0, 1.1f);
  dl->PathArcTo({in.Max.x - 0.22f * w, in.Min.y + 0.2f * h}, 0.16f * w, -0.5f * IM_PI, 0.5f * IM_PI, 8);
  dl->PathStroke(colour, 0, 1.1f);
  line(dl, {cx, in.Min.y + 0.45f * h}, {cx, in.Max.y - 0.2f * h}, colour, 1.4f);
  dl->AddRectFilled({in.Min.x + 0.25f * w, in.Max.y - 0.2f * h}, {in.Max.x - 0.25f * w, in.Max.y}, colour);
}

}  // namespace vt

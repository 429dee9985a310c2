#pragma once
// Triangles of a simple polygon by ear clipping, for the batcher's flat fills and the shape
// renderer's textured ones. Buffers are the caller's, so reusing them does not allocate.
#include <span>
#include <vector>

#include "engine/core/Vec2.h"

namespace quibo {

/// Appends index triples (into `outline`, counter-clockwise) to `indices`. Either winding is
/// accepted; a repeated closing point is ignored. A self-crossing outline is fanned once no
/// ear is left, rather than looping. Returns false (and appends nothing) for fewer than three
/// points or no area.
bool TriangulatePolygon(std::span<const Vec2> outline, std::vector<int>& ring, std::vector<int>& indices);

/// Twice the signed area: positive for a counter-clockwise outline.
float SignedArea2(std::span<const Vec2> outline);

}  // namespace quibo

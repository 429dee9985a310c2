/*
 * Cuts a polygon outline into triangles that index its points. The outline is first turned into a
 * counter-clockwise ring of indices, then corners with no other ring point in their triangle are
 * clipped one by one until three remain.
 */
#include "engine/render/Triangulate.h"

#include <cmath>
#include <cstddef>

namespace quibo {

float SignedArea2(std::span<const Vec2> outline) {
    float area2 = 0;
    const std::size_t n = outline.size();
    // The modulo adds the closing edge from the last point back to the first.
    for (std::size_t i = 0; i < n; ++i) area2 += Vec2::Cross(outline[i], outline[(i + 1) % n]);
    return area2;
}

bool TriangulatePolygon(std::span<const Vec2> outline, std::vector<int>& ring, std::vector<int>& indices) {
    std::size_t n = outline.size();
    if (n >= 2 && Vec2::Distance(outline.front(), outline.back()) <= 1e-6f) --n;
    if (n < 3) return false;
    const float area2 = SignedArea2(outline.first(n));
    if (std::fabs(area2) <= 1e-12f) return false;

    ring.clear();
    // Clockwise input is walked backwards, n = 4 giving 3, 2, 1, 0, so a positive cross product
    // below means a convex corner.
    for (std::size_t i = 0; i < n; ++i) ring.push_back(static_cast<int>(area2 > 0 ? i : n - 1 - i));
    auto P = [&](int i) { return outline[static_cast<std::size_t>(i)]; };
    auto emit = [&](int a, int b, int d) {
        const int tri[3] = {a, b, d};
        indices.insert(indices.end(), tri, tri + 3);
    };
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        bool clipped = false;
        for (std::size_t i = 0; i < m; ++i) {
            const int ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
            const Vec2 a = P(ia), b = P(ib), d = P(ic);
            if (Vec2::Cross(b - a, d - b) <= 0) continue;
            bool inside = false;
            for (int j : ring) {
                if (j == ia || j == ib || j == ic) continue;
                const Vec2 q = P(j);
                // A point on an edge counts as inside too, so it blocks the ear.
                if (Vec2::Cross(b - a, q - a) >= 0 && Vec2::Cross(d - b, q - b) >= 0 && Vec2::Cross(a - d, q - d) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            emit(ia, ib, ic);
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Five points left give three triangles here; the cleared ring then ends the loop and
            // skips the final emit.
            for (std::size_t i = 1; i + 1 < ring.size(); ++i) emit(ring[0], ring[i], ring[i + 1]);
            ring.clear();
        }
    }
    if (ring.size() == 3) emit(ring[0], ring[1], ring[2]);
    return true;
}

}  // namespace quibo

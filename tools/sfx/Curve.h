#pragma once
// A value over time, as written in the parameter files: either a plain number or a list
// of [seconds, value] points joined linearly (or geometrically, for frequencies, so that
// a sweep from 200 to 800 Hz passes 400 Hz half-way).
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quibo::sfx {

class Curve {
public:
    Curve() = default;
    explicit Curve(double constant) { _points.push_back({0.0, constant}); }

    /// `geometric` joins points by constant ratios (all values must then be > 0).
    static Curve FromJson(const nlohmann::json& j, bool geometric, const std::string& what) {
        Curve c;
        c._geometric = geometric;
        if (j.is_number()) {
            c._points.push_back({0.0, j.get<double>()});
        } else if (j.is_array() && !j.empty()) {
            for (const auto& p : j) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                    throw std::runtime_error(what + ": curve points are [seconds, value] pairs");
                c._points.push_back({p[0].get<double>(), p[1].get<double>()});
                if (c._points.size() > 1 && c._points.back().first < c._points[c._points.size() - 2].first)
                    throw std::runtime_error(what + ": curve points must be in time order");
                if (geometric && c._points.back().second <= 0.0) throw std::runtime_error(what + ": values must be above zero");
            }
        } else {
            throw std::runtime_error(what + ": expected a number or a list of [seconds, value] points");
        }
        return c;
    }

    double At(double t) const {
        if (_points.empty()) return 0.0;
        if (t <= _points.front().first) return _points.front().second;
        if (t >= _points.back().first) return _points.back().second;
        // Callers walk forward in time: resume the search where the last one ended.
        if (_cursor >= _points.size() - 1 || _points[_cursor].first > t) _cursor = 0;
        while (_points[_cursor + 1].first < t) ++_cursor;
        const auto& a = _points[_cursor];
        const auto& b = _points[_cursor + 1];
        const double x = b.first > a.first ? (t - a.first) / (b.first - a.first) : 1.0;
        if (_geometric) return a.second * std::pow(b.second / a.second, x);
        return a.second + (b.second - a.second) * x;
    }

    void Scale(double factor) {
        for (auto& p : _points) p.second *= factor;
    }

private:
    std::vector<std::pair<double, double>> _points;
    bool _geometric = false;
    mutable std::size_t _cursor = 0;
};

}  // namespace quibo::sfx

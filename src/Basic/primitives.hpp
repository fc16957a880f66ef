#pragma once
// Vectors, fast approximate trigonometry and the outline edge of a figure.
//
// Angle conventions used everywhere: radians in floats, 0 faces +y, positive
// angles turn counter-clockwise.

#include <cmath>

class CFigure;

// The game's whole, half and quarter turn. Every wrap, shift and conversion
// of an angle uses these values, not the exact 2*pi, pi and pi/2: headings,
// and with them every match's course, depend on them to the last bit.
inline constexpr float full_turn = 6.2831f;
inline constexpr float half_turn = 3.1415f;
inline constexpr float quarter_turn = 1.57075f;

class CVector {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector() = default;
    CVector(float a, float b) : x(a), y(b), z(0.0f) {}
    CVector(float a, float b, float c) : x(a), y(b), z(c) {}

    CVector operator+(const CVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    void operator+=(const CVector& v) { x += v.x; y += v.y; z += v.z; }
    CVector operator-(const CVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    CVector operator*(float a) const { return {x * a, y * a, z * a}; }
    // Dot product.
    float operator*(const CVector& v) const { return x * v.x + y * v.y + z * v.z; }
    // Cross product; for two flat vectors only z is non-zero (the 2-D cross product).
    CVector operator^(const CVector& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // No guard against a == 0: callers divide by known non-zero values.
    CVector operator/(float a) const { return {x / a, y / a, z / a}; }
    // Equal within 0.0001 per component, bounds included.
    bool operator==(const CVector& v) const;

    float len() const { return std::sqrt(x * x + y * y + z * z); }
    float len2() const { return x * x + y * y + z * z; }
    // Unit vector; a vector of zero length gives (1, 0, 0).
    CVector norm() const;
    // Quarter turn counter-clockwise, z dropped.
    CVector perp() const { return {-y, x, 0.0f}; }
    // Turns (x, y) counter-clockwise by a radians, z kept.
    CVector rotate(float a) const;
    // The same turn with its cosine and sine worked out once (CTurn), for
    // many vectors turned by one angle: v.turned(CTurn(a)) == v.rotate(a).
    CVector turned(const struct CTurn& t) const;

    static constexpr int lut_size = 1000;
    static float sin_lut[lut_size];
    static float cos_lut[lut_size];
    // Fills the tables: entry i holds sin/cos of i * 6.2831 / 1000.
    static void compute_luts();
};

// Parabolic approximations, within 0.0012 of the true value on [-3.1415, 3.1415].
inline float sine(float x) {
    constexpr float B = 1.273277f;
    constexpr float C = -0.40530863f;
    constexpr float P = 0.225f;
    const float y = B * x + C * x * std::fabs(x);
    return P * (y * std::fabs(y) - y) + y;
}

inline float cosine(float x) {
    x += quarter_turn;
    if (x > half_turn) x -= full_turn;
    return sine(x);
}

// Float helpers of our own; kept apart from std::max/std::min (never put
// `using namespace std` where these are called).
inline float max(float num1, float num2) { return num2 > num1 ? num2 : num1; }
inline float min(float num1, float num2) { return num2 <= num1 ? num2 : num1; }

// The angle a within one turn, from 0 to full_turn, as a turn by it points:
// CTurn(fold_turn(a)) is CTurn(a) exactly. Angles far outside one turn
// (level files can hold any number of degrees) are first folded back; the
// usual range needs one correction.
inline float fold_turn(float a) {
    if (std::isfinite(a) && (a < -full_turn || a > 2.0f * full_turn)) a = std::fmod(a, full_turn);
    if (a < 0.0f)
        a += full_turn;
    else if (a > full_turn)
        a -= full_turn;
    return a;
}

// The cosine and sine of a turn by a radians, as rotate() takes them.
struct CTurn {
    float c = 1.0f;
    float s = 0.0f;

    explicit CTurn(float a) {
        a = fold_turn(a) - half_turn;
        // Half a turn away, sine and cosine change sign.
        c = -cosine(a);
        s = -sine(a);
    }
};

inline CVector CVector::turned(const CTurn& t) const { return {x * t.c - y * t.s, x * t.s + y * t.c, z}; }

inline CVector CVector::rotate(float a) const { return turned(CTurn(a)); }

// Remainder that wraps negatives into [0, num2): modulus_neg(-1, 5) == 4.
int modulus_neg(int num1, int num2);

// One directed edge of a figure's outline, in the owner's frame.
class CTri {
public:
    CVector a;
    CVector b;
    CFigure* par = nullptr;

    CTri() = default;
    CTri(float ax, float ay, float bx, float by, CFigure* p)
        : a(ax, ay, 0.0f), b(bx, by, 0.0f), par(p) {}
};

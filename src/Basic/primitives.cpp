#include "Basic/primitives.hpp"

#include <cmath>

float CVector::sin_lut[CVector::lut_size];
float CVector::cos_lut[CVector::lut_size];

bool CVector::operator==(const CVector& v) const {
    return std::fabs(x - v.x) <= 0.0001f && std::fabs(y - v.y) <= 0.0001f &&
           std::fabs(z - v.z) <= 0.0001f;
}

float CVector::len() const { return std::sqrt(x * x + y * y + z * z); }

CVector CVector::norm() const {
    const float l = len();
    // The exact zero vector, and a tiny one whose length underflows to zero,
    // have no direction: both get the same fixed answer.
    if (l == 0.0f) return {1.0f, 0.0f, 0.0f};
    return *this / l;
}

CVector CVector::rotate(float a) const {
    // Angles far outside one turn (level files can hold any number of
    // degrees) are first folded back; the usual range needs one correction.
    if (std::isfinite(a) && (a < -6.2831f || a > 12.5662f)) a = std::fmod(a, 6.2831f);
    if (a < 0.0f)
        a += 6.2831f;
    else if (a > 6.2831f)
        a -= 6.2831f;
    a -= 3.1415f;
    // Half a turn away, sine and cosine change sign.
    const float c = -cosine(a);
    const float s = -sine(a);
    return {x * c - y * s, x * s + y * c, z};
}

void CVector::compute_luts() {
    for (int i = 0; i < lut_size; ++i) {
        const float ang = static_cast<float>(i) * 6.2831f / static_cast<float>(lut_size);
        sin_lut[i] = std::sin(ang);
        cos_lut[i] = std::cos(ang);
    }
}

float sine(float x) {
    constexpr float B = 1.273277f;
    constexpr float C = -0.40530863f;
    constexpr float P = 0.225f;
    const float y = B * x + C * x * std::fabs(x);
    return P * (y * std::fabs(y) - y) + y;
}

float cosine(float x) {
    x += 1.57075f;
    if (x > 3.1415f) x -= 6.2831f;
    return sine(x);
}

float max(float num1, float num2) { return num2 > num1 ? num2 : num1; }

float min(float num1, float num2) { return num2 <= num1 ? num2 : num1; }

int modulus_neg(int num1, int num2) {
    if (num1 >= 0 && num2 >= 1) return num1 % num2;
    // Nothing sensible to wrap into: leave the value as it is.
    if (num2 < 1) return num1;
    const int r = num1 % num2;
    return r < 0 ? r + num2 : r;
}

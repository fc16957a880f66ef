#include "Basic/primitives.hpp"

#include <cmath>

float CVector::sin_lut[CVector::lut_size];
float CVector::cos_lut[CVector::lut_size];

bool CVector::operator==(const CVector& v) const {
    return std::fabs(x - v.x) <= 0.0001f && std::fabs(y - v.y) <= 0.0001f &&
           std::fabs(z - v.z) <= 0.0001f;
}

CVector CVector::norm() const {
    const float l = len();
    // The exact zero vector, and a tiny one whose length underflows to zero,
    // have no direction: both get the same fixed answer.
    if (l == 0.0f) return {1.0f, 0.0f, 0.0f};
    return *this / l;
}

void CVector::compute_luts() {
    for (int i = 0; i < lut_size; ++i) {
        const float ang = static_cast<float>(i) * full_turn / static_cast<float>(lut_size);
        sin_lut[i] = std::sin(ang);
        cos_lut[i] = std::cos(ang);
    }
}

int modulus_neg(int num1, int num2) {
    if (num1 >= 0 && num2 >= 1) return num1 % num2;
    // Nothing sensible to wrap into: leave the value as it is.
    if (num2 < 1) return num1;
    const int r = num1 % num2;
    return r < 0 ? r + num2 : r;
}

// Small 3 x 3 matrix and 3-vector helpers of the white balance (double
// precision, row-major).
#pragma once

namespace adjust {

struct Mat3 {
    double m[3][3];
};
struct Vec3 {
    double v[3];
};

Mat3 mat3Set(double a, double b, double c, double d, double e, double f, double g, double h, double i);
Mat3 mat3Identity();
Mat3 mat3Mul(const Mat3& a, const Mat3& b);
Vec3 mat3MulVec(const Mat3& m, const Vec3& v);
// Exact inverse by cofactors and determinant; false (and the identity) when
// the matrix is singular.
bool mat3Inverse(const Mat3& m, Mat3* out);
Mat3 mat3Scale(const Mat3& m, double s);
double vec3Max(const Vec3& v);
// The nine elements in reverse order: element (i, j) moves to (2 - i, 2 - j).
Mat3 mat3Reverse(const Mat3& m);

} // namespace adjust

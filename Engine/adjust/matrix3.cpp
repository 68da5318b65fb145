/*
 * Small arithmetic on 3 x 3 matrices and 3-vectors, each result built in a local and then handed
 * back, so no state is shared and calls may come in any order. Vectors are columns multiplied from
 * the right: mat3Mul(a, b) applied to a vector acts as b first, then a.
 */
#include "matrix3.h"

namespace adjust {

Mat3 mat3Set(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return Mat3{{{a, b, c}, {d, e, f}, {g, h, i}}};
}

Mat3 mat3Identity()
{
    return mat3Set(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

Mat3 mat3Mul(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Vec3 mat3MulVec(const Mat3& m, const Vec3& v)
{
    Vec3 r;
    for (int i = 0; i < 3; ++i)
        r.v[i] = m.m[i][0] * v.v[0] + m.m[i][1] * v.v[1] + m.m[i][2] * v.v[2];
    return r;
}

// The result is copied to out last, after the final read of a, so out may point at a itself.
bool mat3Inverse(const Mat3& a, Mat3* out)
{
    const double (*m)[3] = a.m;
    // Cofactors of the first row with their signs folded in; they give the determinant and,
    // transposed, the first column of the inverse.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // Only a determinant of exactly zero counts as singular; a tiny one still divides and gives
    // large elements.
    if (det == 0.0) {
        *out = mat3Identity();
        return false;
    }
    Mat3 r;
    r.m[0][0] = c00 / det;
    r.m[1][0] = c01 / det;
    r.m[2][0] = c02 / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    *out = r;
    return true;
}

Mat3 mat3Scale(const Mat3& m, double s)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[i][j] * s;
    return r;
}

double vec3Max(const Vec3& v)
{
    double x = v.v[0];
    if (v.v[1] > x)
        x = v.v[1];
    if (v.v[2] > x)
        x = v.v[2];
    return x;
}

// Reverses rows and columns together, so a matrix for vectors in one channel order serves the
// opposite order; applying it twice restores the original.
Mat3 mat3Reverse(const Mat3& m)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[2 - i][2 - j];
    return r;
}

} // namespace adjust

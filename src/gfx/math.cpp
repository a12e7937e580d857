// Matrix and plane helpers: row vectors (v' = v * M), left-handed.
#include <cmath>

#include "gfx/device.h"

// The builders below rely on a default Matrix being the identity and write only the cells that
// differ. The projection therefore has to clear m[3][3] itself.
Matrix MatrixIdentity() { return Matrix{}; }

// The order of the operands matters: scaling by 2 and then translating by 5 takes x = 1 to 7,
// while the swapped product gives 12.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Angles are in radians. A quarter turn takes +y to +z, since row 1 becomes (0, 0, 1).
Matrix MatrixRotationX(float angle) {
    Matrix r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float angle) {
    Matrix r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float angle) {
    Matrix r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

static Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static Vec3 Normalize(const Vec3& v) {
    float len = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged instead of being divided by zero.
    if (len == 0) return v;
    return {v.x / len, v.y / len, v.z / len};
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 z = Normalize(Sub(at, eye));
    // The order up x z makes x point right in a left-handed system: (0,1,0) x (0,0,1) = (1,0,0).
    // up must not be parallel to the view direction, or this product is zero and the x and y
    // columns collapse.
    Vec3 x = Normalize(Cross(up, z));
    Vec3 y = Cross(z, x);
    Matrix r;
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0;
    // The last row brings the eye to the origin. With the eye at (0,0,-5) looking at (0,0,0),
    // m[3][2] is 5, so the target lies at depth 5.
    r.m[3][0] = -Dot(x, eye); r.m[3][1] = -Dot(y, eye); r.m[3][2] = -Dot(z, eye); r.m[3][3] = 1;
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    // The framework's own helper: aspect is height / width, so the x scale
    // multiplies by it (the same projection as cot/ (width/height)).
    float yScale = 1.0f / std::tan(fovY / 2);
    float xScale = aspect * yScale;
    Matrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    // zNear and zFar must differ. For 1 and 101 this cell is 1.01 and m[3][2] is -1.01, so z = 1
    // gives 0 and z = 101 gives 101, which is 1 after the division by w.
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0;
    return r;
}

Vec3 TransformCoord(const Vec3& v, const Matrix& m) {
    float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    if (w == 0) return {x, y, z};
    return {x / w, y / w, z / w};
}

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
    Plane p;
    p.a = normal.x;
    p.b = normal.y;
    p.c = normal.z;
    p.d = -Dot(point, normal);
    return p;
}

bool PlaneIntersectLine(const Plane& p, const Vec3& a, const Vec3& b, Vec3* out) {
    Vec3 n{p.a, p.b, p.c};
    Vec3 dir = Sub(b, a);
    float denom = Dot(n, dir);
    if (denom == 0) return false;
    // t is not held to 0..1, so hits beyond a and b count too: for the plane y = 0 with a.y = 2
    // and b.y = 1, t is 2.
    float t = -(Dot(n, a) + p.d) / denom;
    if (out) *out = {a.x + t * dir.x, a.y + t * dir.y, a.z + t * dir.z};
    return true;
}

// Matrix and plane helpers: row vectors, left-handed, Direct3D conventions.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/device.h"

namespace {

// Pushes points with hand-worked results through the matrix and plane helpers. Most checks run
// TransformCoord and hand the result to ExpectVec, which allows 1e-5 per component, so rotation,
// translation and the divide by w are tested together. The tests share no state and can run in any
// order.
constexpr float kPi = 3.14159265358979f;

void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(GfxMath, RotationsTurnClockwiseLookingTowardTheOrigin) {
    struct Case {
        Matrix m;
        Vec3 in, out;
    } cases[] = {
        {MatrixRotationY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {MatrixRotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotationY(kPi / 2), {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Vec3 r = TransformCoord(c.in, c.m);
        ExpectVec(r, c.out.x, c.out.y, c.out.z);
    }
}

TEST(GfxMath, MultiplyAppliesTheLeftMatrixFirst) {
    // Rotate then translate: (1,0,0) -> (0,1,0) -> (5,1,0)
    Matrix m = MatrixMultiply(MatrixRotationZ(kPi / 2), MatrixTranslation(5, 0, 0));
    ExpectVec(TransformCoord({1, 0, 0}, m), 5, 1, 0);
    // Translate then rotate: (1,0,0) -> (6,0,0) -> (0,6,0)
    Matrix n = MatrixMultiply(MatrixTranslation(5, 0, 0), MatrixRotationZ(kPi / 2));
    ExpectVec(TransformCoord({1, 0, 0}, n), 0, 6, 0);
    EXPECT_FLOAT_EQ(MatrixTranslation(1, 2, 3).m[3][2], 3.0f);
    ExpectVec(TransformCoord({1, 1, 1}, MatrixScaling(2, 3, 4)), 2, 3, 4);
}

TEST(GfxMath, LookAtPutsTheTargetOnPositiveZ) {
    // The target lies 5 units along +z from the eye, so this view is a pure translation by
    // (-1,-2,-3).
    Matrix v = MatrixLookAtLH({1, 2, 3}, {1, 2, 8}, {0, 1, 0});
    ExpectVec(TransformCoord({1, 2, 8}, v), 0, 0, 5);
    ExpectVec(TransformCoord({2, 2, 3}, v), 1, 0, 0);  // +x stays right
    ExpectVec(TransformCoord({1, 3, 3}, v), 0, 1, 0);
    // Looking down -x with y up, world +z is on the right.
    Matrix w = MatrixLookAtLH({0, 0, 0}, {-1, 0, 0}, {0, 1, 0});
    ExpectVec(TransformCoord({-4, 0, 0}, w), 0, 0, 4);
    ExpectVec(TransformCoord({0, 0, 1}, w), 1, 0, 0);
}

TEST(GfxMath, PerspectiveDepthRunsFromZeroAtNearToOneAtFar) {
    float fov = kPi / 3, aspect = 0.75f;
    Matrix p = MatrixPerspectiveFovLH(fov, aspect, 0.01f, 1.99f);
    EXPECT_NEAR(TransformCoord({0, 0, 0.01f}, p).z, 0.0f, 1e-5f);
    EXPECT_NEAR(TransformCoord({0, 0, 1.99f}, p).z, 1.0f, 1e-5f);
    // Depth is far/(far-near) * (1 - near/z); at z = 1 that is 1.99/1.98 * 0.99, or 0.995, so half
    // way along the range is already almost at 1.
    EXPECT_NEAR(TransformCoord({0, 0, 1.0f}, p).z, (1.99f / 1.98f) * (1 - 0.01f), 1e-5f);
    float cot = 1.0f / std::tan(fov / 2);
    EXPECT_NEAR(p.m[1][1], cot, 1e-5f);
    // Aspect here is height over width, 600/800 = 0.75, so it multiplies the x scale instead of
    // dividing it.
    EXPECT_NEAR(p.m[0][0], aspect * cot, 1e-5f);  // 800 x 600: x squeezed
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    // A point on the top edge of the view cone maps to y = 1.
    float z = 2;
    ExpectVec(TransformCoord({0, z * std::tan(fov / 2), z}, p), 0, 1, TransformCoord({0, 0, z}, p).z);
}

TEST(GfxMath, PlaneAndLine) {
    Plane pl = PlaneFromPointNormal({0, 2, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(pl.b, 1);
    EXPECT_FLOAT_EQ(pl.d, -2);
    Vec3 hit;
    // y falls from 5 to 3 between the points, so y = 2 is reached at t = 1.5: x = 1 + 1.5 and z =
    // 1 + 1.5 * 0.5.
    ASSERT_TRUE(PlaneIntersectLine(pl, {1, 5, 1}, {2, 3, 1.5f}, &hit));
    ExpectVec(hit, 2.5f, 2, 1.75f);  // the line beyond b still meets the plane
    // Both points have y = 5, so the line is parallel to the plane and there is no hit.
    EXPECT_FALSE(PlaneIntersectLine(pl, {0, 5, 0}, {1, 5, 0}, &hit));
}

}  // namespace

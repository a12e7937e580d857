// Matrix and plane helpers in the conventions the game was written for
// (row vectors, left-handed).
#pragma once
#include "base/types.h"

Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);  // a then b
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// The framework's projection: aspect is height / width (0.75 for 800 x 600);
// x scale = aspect * cot(fovY / 2), y scale = cot(fovY / 2), z/w from 0 at zNear to 1 at zFar.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Vec3 TransformCoord(const Vec3& v, const Matrix& m);  // point, divided by w
Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal);
// Intersection of the line through a and b with the plane; false if parallel.
bool PlaneIntersectLine(const Plane& p, const Vec3& a, const Vec3& b, Vec3* out);

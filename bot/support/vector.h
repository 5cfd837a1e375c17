// Vec3D: three floats for positions, directions and angles (pitch, yaw, roll in degrees).
#pragma once

namespace tstd {

struct Vec3D {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3D() = default;
  constexpr Vec3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3D operator+(const Vec3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3D operator-(const Vec3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3D operator-() const { return {-x, -y, -z}; }
  constexpr Vec3D operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3D operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3D& operator+=(const Vec3D& o) { return *this = *this + o; }
  Vec3D& operator-=(const Vec3D& o) { return *this = *this - o; }
  Vec3D& operator*=(float s) { return *this = *this * s; }
  Vec3D& operator/=(float s) { return *this = *this / s; }

  constexpr float dot(const Vec3D& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3D cross(const Vec3D& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  constexpr float length_sq() const { return x * x + y * y + z * z; }
  float length() const;
  float length2d() const;
  float distance(const Vec3D& o) const { return (*this - o).length(); }
  float distance2d(const Vec3D& o) const { return (*this - o).length2d(); }

  // Every component's magnitude below 0.01: the zero vector of the bot code.
  bool empty() const;
  // Components equal within the library's float tolerance.
  bool equals(const Vec3D& o) const;

  // Unit vector; (0, 0, float epsilon) below a length of 0.01.
  Vec3D normalize() const;
  // Unit vector of x and y with z = 0; (0, float epsilon, 0) below 0.01.
  Vec3D normalize2d() const;

  // Angles of a direction: pitch up is positive; straight down is 270.
  Vec3D to_angles() const;
  // Pitch and yaw into [-180, 180), roll to 0.
  void normalize_angles();
  // Unit direction of (pitch, yaw); a positive pitch points down.
  Vec3D forward() const;
  // Forward, right and up unit vectors of (pitch, yaw, roll); any may be null.
  void make_vectors(Vec3D* forward, Vec3D* right, Vec3D* up) const;
};

constexpr Vec3D operator*(float s, const Vec3D& v) { return v * s; }

// The library's float equality: |a - b| <= max(0.001, 1e-6 * max(|a|, |b|)).
bool float_equal(float a, float b);

}  // namespace tstd

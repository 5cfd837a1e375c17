// Angle maths: keeping angles in range and the spring that turns a view angle.
#pragma once

namespace tstd {

// Parameters of one axis's spring, owned by the caller.
struct AngleSpring {
  float stiffness;
  float damping;
  float max_acceleration;
  float dead_zone;  // a difference below this is reached at once
};

namespace Math {

// An angle outside [-180, 180) moved into it; angles inside are unchanged.
float normalize_angle(float a);

// One spring step of one axis: updates velocity and gives the new angle.
float approach_angle(float& velocity, const AngleSpring& spring, float difference, float current, float frame_time);

}  // namespace Math
}  // namespace tstd

// A double-precision model of a walking character, stepped from the motion equations, that the character tests compare the engine's body with.
#ifndef CHARACTER_MODEL_H
#define CHARACTER_MODEL_H

#include <cmath>

#include "physics/character_body.h"

namespace character_model {

// Steps a walking character in double precision, using a small vector type whose unit() gives zero
// for a zero vector instead of dividing by it. The state is set by hand or copied from a body with
// take; forces then works out the walking velocity and gravity, and velocities moves the position
// and handles hovering, the end of a rise and the top speed. They share floor_time, rising and
// jump, which set_jump also reads to decide whether a jump may start.
struct V {
	double x = 0, y = 0, z = 0;
	V() {}
	V(double p_x, double p_y, double p_z) :
			x(p_x), y(p_y), z(p_z) {}
	explicit V(const Vector3 &p_v) :
			x(p_v.x), y(p_v.y), z(p_v.z) {}
	V operator+(const V &o) const { return V(x + o.x, y + o.y, z + o.z); }
	V operator-(const V &o) const { return V(x - o.x, y - o.y, z - o.z); }
	V operator*(double s) const { return V(x * s, y * s, z * s); }
	V operator-() const { return V(-x, -y, -z); }
	double dot(const V &o) const { return x * o.x + y * o.y + z * o.z; }
	V cross(const V &o) const { return V(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
	double len() const { return std::sqrt(dot(*this)); }
	V unit() const {
		double l = len();
		return l == 0 ? V() : *this * (1 / l);
	}
	bool zero() const { return x == 0 && y == 0 && z == 0; }
};

// The character's state and its step, written from the equations of its motion.
// Contacts are not modelled: each step is told whether the body touched a floor
// and with what velocity that floor moved.
struct Character {
	V g{ 0, -9.8, 0 };
	V lv, pos;
	V target{ 0, 0, -1 }, facing{ 0, 0, -1 };
	V down, applied;
	double max_walk = 0, accel = 9, damp = 14, turn = 10, air = 0.1;
	double jump_impulse = 10, inv_mass = 1, gravity_factor = 1;
	double floor_time = 1e10, walk_velocity = 0;
	bool rising = false, jump = false, hover = false;
	V floor_point;

	// A contact counts for a little under 0.1 s: with steps of 0.03, three steps without contact
	// (0.09) are still on the floor, the fourth (0.12) is not.
	bool on_floor() const { return !rising && floor_time < 0.1; }

	// The state of a body to go on from.
	void take(const CharacterBody &p_body) {
		lv = V(p_body.get_linear_velocity());
		pos = V(p_body.get_position());
		target = V(p_body.get_target_dir());
		facing = V(p_body.get_facing_vector());
		down = V(p_body.get_down());
		applied = V(p_body.get_applied_floor_velocity());
		max_walk = p_body.get_max_walk_velocity();
		accel = p_body.get_walk_accel();
		damp = p_body.get_walk_damp();
		turn = p_body.get_turn_speed();
		jump_impulse = p_body.get_jump_impulse();
		inv_mass = p_body.get_inv_mass();
		gravity_factor = p_body.get_gravity_factor();
		floor_time = p_body.get_floor_time();
		rising = p_body.is_rising();
		jump = p_body.is_jump();
		hover = p_body.get_hover();
		floor_point = V(p_body.get_floor_point_velocity());
	}

	void turn_towards(V &r_v, const V &p_t, double p_dt, bool p_velocity) const {
		V s = p_t.cross(g).unit();
		// The signed angle of r_v from p_t, which must be a unit vector square to g. The turn is
		// proportional to it: on the floor with turn 10 and a step of 0.01, 1 radian shrinks to
		// 0.9.
		double a = std::atan2(s.dot(r_v), p_t.dot(r_v));
		if (std::fabs(a) < 0.001) {
			return;
		}
		if (p_velocity && on_floor() && std::fabs(a) > 0.8 * M_PI) {
			r_v = r_v * (0.8 * p_dt);
		}
		double step = (on_floor() ? 1 : air) * std::fabs(a) * turn * p_dt;
		double left = std::fabs(a) < step ? 0 : (a > 0 ? a - step : a + step);
		r_v = (p_t * std::cos(left) + s * std::sin(left)) * r_v.len();
	}

	void forces(double p_dt, bool p_contact, const V &p_floor_across = V()) {
		floor_time = p_contact ? 0 : floor_time + p_dt;
		down = g.unit();
		// Takes off the floor's share from the last step, so that walking is worked out relative
		// to the floor; the new share is added and remembered below.
		lv = lv - applied;
		V h = g.cross(target.cross(g)).unit();
		V across = lv - down * down.dot(lv);
		walk_velocity = across.len();
		turn_towards(facing, h, p_dt, false);
		facing = facing.unit();
		lv = lv - across;
		if (!across.zero() && max_walk > 0.00001) {
			turn_towards(across, h, p_dt, true);
		}
		double s = across.len();
		double delta = (s <= max_walk ? accel : -damp) * p_dt * (on_floor() ? 1 : air);
		// Stops exactly at max_walk when the change would pass it: from 4.95 towards 5 with a
		// change of 0.09 gives 5.
		double s2 = std::fabs(delta) > std::fabs(s - max_walk) ? max_walk : s + delta;
		// A body at rest has no direction of its own, so it starts along the target direction h.
		V walk = (across.len() >= 0.00001 || max_walk == 0) ? across.unit() * s2 : h * delta;
		lv = lv + walk + p_floor_across;
		applied = p_floor_across;
		lv = lv + g * (gravity_factor * p_dt);
	}

	void fly(double p_dt) {
		V gu = g.unit();
		double u = -gu.dot(lv);
		if (u < -4) {
			// Here u is negative, so this pushes upwards: a fall at 10 becomes one at 6, whatever
			// the step length.
			lv = lv + gu * (0.4 * u);
		} else if (u < jump_impulse + 4) {
			lv = lv - gu * ((2 * jump_impulse * inv_mass + 5 - u) * p_dt);
		}
	}

	void velocities(double p_dt) {
		// Moves with the velocity as it stands, so the changes below show in the position only
		// from the next step.
		pos = pos + lv * p_dt;
		if (hover && jump) {
			fly(p_dt);
		} else if (rising) {
			if (down.dot(lv) >= 0) {
				rising = false;
			} else if (!jump) {
				// Once the jump is let go, extra gravity cuts the rise short.
				lv = lv + g * (3 * p_dt);
			}
		}
		// 1156 is 34 squared, which spares a square root.
		if (lv.dot(lv) > 1156) {
			lv = lv.unit() * 34;
		}
	}

	void set_jump(bool p_jump) {
		if (hover) {
			jump = p_jump;
			return;
		}
		if (p_jump == jump) {
			return;
		}
		if (jump || rising || floor_time >= 0.1) {
			jump = false;
			return;
		}
		V u = -down;
		// Replaces only the upward part: with a floor rising at 2, impulse 10 and inverse mass 1
		// it becomes 12, whatever it was before.
		lv = lv + u * (u.dot(floor_point) + jump_impulse * inv_mass - u.dot(lv));
		rising = true;
		jump = true;
	}
};

} // namespace character_model

#endif

// Engine time and the two timer records of the bot code.
#pragma once

namespace tstd {

// The engine binding points this at the time field of the engine's globals.
void set_engine_time_source(const float* time);
// Current game time in seconds; 0 before a source is set.
float engine_time();

// -1 marks an unset time stamp, compared with a small tolerance.
bool is_unset_time(float t);

// The moment something started; -1 while unset.
struct Stopwatch {
  float stamp = -1.0f;

  void start() { stamp = engine_time(); }
  void clear() { stamp = -1.0f; }
  // Seconds since the start; 1e9 while unset.
  float elapsed() const;
};

// When something falls due; time -1 while unset.
struct Deadline {
  float duration = 0.0f;  // set by its users; not read here
  float time = -1.0f;     // engine time at which it falls due

  void set(float seconds);
  void clear() { time = -1.0f; }
  // Seconds until due; -1e9 while unset.
  float remaining() const;
  // True while unset or once the time lies before now.
  bool passed() const;
};

}  // namespace tstd

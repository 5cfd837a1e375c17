// Weapon ids from model and class names, standard model paths, item words and the weapon votes of a model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kWeaponIdCount = 32;  // ids 1..31 are weapons; 2 has no short name
constexpr int kWeaponC4 = 6;
constexpr int kWeaponBackpack = 31;

// The short name of an id ("ak47"), null for an id outside 1..31 or without one.
const char* Weapon_ShortName(int id);

// The id a name stands for, 0 when none: a leading "v_", "w_" or "p_" is skipped; substrings of
// three characters or fewer match only at word bounds. Letters are compared without case.
int MinModels_IdFromName(std::string_view name);

// "models/" + "v_", "p_" or "w_" + a short name + ".mdl", directly in that folder (without case).
bool MinModels_IsStandardModel(std::string_view path);
bool Weapon_IsItemName(std::string_view name);
bool Weapon_HasShield(std::string_view name);
bool Weapon_ContainsNoCase(std::string_view text, std::string_view word);

// A model path in lower case with "\" as "/", cut to fit `size` - 1 bytes; returns its length.
size_t Weapon_Normalise(std::string_view path, char* out, size_t size);
// "s|" + folder + file name without its "v_", "p_" or "w_"; 0 (and an empty text) for other names.
size_t Weapon_SharedKey(std::string_view normalised, char* out, size_t size);
// The file part of a path (after the last "/" or "\").
std::string_view Weapon_FilePart(std::string_view path);

// A fixed field's text: up to its first 0 byte, never past the field.
inline std::string_view FieldText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string_view(field, n);
}

// Votes of one model for each weapon id.
struct WeaponVotes {
  static constexpr int kMax = 60;
  uint8_t counts[kWeaponIdCount] = {};  // by id; 0 unused

  // Id k gains w votes (up to 60), every other id loses w (not below 0).
  void Cast(int id, int weight);
  // The id with the most votes when it has at least 2 and more than any other; 0 otherwise.
  int Learned() const;
};

// The player model files by model class 0 to 11, shared by the renderer's forced models and the corpses.
#pragma once

constexpr int kPlayerModelClasses = 12;

extern const char* const PlayerModelPaths[kPlayerModelClasses];

// The path of a model class; class 0's for a number outside 0..11.
const char* PlayerModelPath(int modelClass);

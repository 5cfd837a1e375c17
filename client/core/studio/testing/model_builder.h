// Writes synthetic studio model files (and their sequence-group files) for tests, fuzz seeds and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One value per frame; empty means the component is not animated.
using StudioTrack = std::vector<int16_t>;

struct ModelBone {
  std::string name;
  int parent = -1;
  int controller[6] = {-1, -1, -1, -1, -1, -1};
  float value[6] = {0, 0, 0, 0, 0, 0};
  float scale[6] = {1, 1, 1, 1, 1, 1};
};

struct ModelController {
  int type = 0;
  float start = 0.0f, end = 0.0f;
  int index = 0;
};

struct ModelSequence {
  std::string name = "idle";
  float fps = 30.0f;
  int flags = 0;
  int frames = 1;
  int motionType = 0;
  int motionBone = 0;
  float linearMovement[3] = {0, 0, 0};
  int blends = 1;
  float blendStart = 0.0f, blendEnd = 0.0f;
  int group = 0;
  // tracks[blend][bone][component: position x y z, rotation x y z]
  std::vector<std::vector<std::array<StudioTrack, 6>>> tracks;

  StudioTrack& Track(int blend, int bone, int component);
};

struct ModelAttachment {
  int bone = 0;
  float origin[3] = {0, 0, 0};
};

struct ModelGroup {
  std::string label;
  std::string path;
};

// A body part with the names of its sub-models.
struct ModelBodyPart {
  std::string name;
  std::vector<std::string> subModels;
};

class CModelBuilder {
 public:
  std::string name = "models/test.mdl";
  std::vector<ModelBone> bones;
  std::vector<ModelController> controllers;
  std::vector<ModelSequence> sequences;
  std::vector<ModelAttachment> attachments;
  std::vector<ModelGroup> groups = {{"default", ""}};  // group 0 lives in the model file itself
  int bodyParts = 1;                 // unnamed body parts ("part0", ...) without sub-models, when `parts` is empty
  std::vector<ModelBodyPart> parts;  // named body parts with their sub-models
  std::vector<std::string> textures;
  int maxRunFrames = 255;  // frames per value run before a new run starts

  int AddBone(const std::string& boneName, int parent);
  ModelSequence& AddSequence(const std::string& sequenceName, int frames, int blends = 1);

  struct Files {
    std::vector<uint8_t> model;
    std::map<int, std::vector<uint8_t>> groups;  // group number -> group file
  };
  Files BuildAll() const;
  std::vector<uint8_t> Build() const { return BuildAll().model; }

  // A studio file that only names things: internal name, body parts with sub-models and textures.
  static std::vector<uint8_t> NamesOnly(const std::string& internalName, const std::vector<ModelBodyPart>& parts,
                                        const std::vector<std::string>& textures = {});
  // Overwrites a 32-bit field of a built file at a byte offset (damaged files for tests and seeds).
  static void Patch(std::vector<uint8_t>& file, size_t offset, int32_t value);

  // Value runs of one track: runs of at most `maxTotal` frames, each storing values up to its last change.
  static std::vector<int16_t> EncodeRuns(const StudioTrack& values, int maxTotal);

  // A model of `bones` bones with one sequence whose six components per bone each walk a chain of `runs` value
  // runs of one value covering `total` frames each (runs x total frames): one chain that every component
  // shares, or a chain of its own for each. Hostile with many runs or a shared chain: posing walks the runs again
  // for every component.
  static std::vector<uint8_t> RunChains(int bones, int runs, int total, bool shared);
};

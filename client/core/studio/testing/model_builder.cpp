// Writes synthetic studio model files (and their sequence-group files) for tests, fuzz seeds and benchmarks.
#include "core/studio/testing/model_builder.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/studio_records.h"

// Turns a description of bones, sequences, parts and names into the bytes of a studio model file,
// plus a separate file for each non-zero sequence group in use. Callers fill a builder through
// AddBone, AddSequence and Track, which grows the nested track table to reach the asked slot;
// Build or BuildAll then lays the records out in a growing byte vector. Positions are kept as byte
// offsets because growth can move the storage. A reference from AddSequence or Track likewise
// lasts only until a later call makes its vector grow.
StudioTrack& ModelSequence::Track(int blend, int bone, int component) {
  if (static_cast<int>(tracks.size()) <= blend) tracks.resize(blend + 1);
  auto& perBone = tracks[blend];
  if (static_cast<int>(perBone.size()) <= bone) perBone.resize(bone + 1);
  return perBone[bone][component];
}

int CModelBuilder::AddBone(const std::string& boneName, int parent) {
  ModelBone bone;
  bone.name = boneName;
  bone.parent = parent;
  bones.push_back(bone);
  return static_cast<int>(bones.size()) - 1;
}

ModelSequence& CModelBuilder::AddSequence(const std::string& sequenceName, int frames, int blends) {
  ModelSequence seq;
  seq.name = sequenceName;
  seq.frames = frames;
  seq.blends = blends;
  sequences.push_back(seq);
  return sequences.back();
}

// Each run is a header word with both counts, followed by the stored values. With maxTotal 255,
// {5, 5, 5, 7, 7} gives valid 4, total 5 and the values 5, 5, 5, 7, the last one also standing for
// the fifth frame. maxTotal has to be 1 to 255: 0 would never advance, and a larger count would
// not fit its byte. An empty track gives no words.
std::vector<int16_t> CModelBuilder::EncodeRuns(const StudioTrack& values, int maxTotal) {
  std::vector<int16_t> out;
  size_t at = 0;
  while (at < values.size()) {
    size_t total = values.size() - at;
    if (total > static_cast<size_t>(maxTotal)) total = maxTotal;
    size_t valid = total;
    while (valid > 1 && values[at + valid - 1] == values[at + valid - 2]) --valid;
    StudioAnimValue header{};
    header.run.valid = static_cast<uint8_t>(valid);
    header.run.total = static_cast<uint8_t>(total);
    out.push_back(header.value);
    for (size_t i = 0; i < valid; ++i) out.push_back(values[at + i]);
    at += total;
  }
  return out;
}

namespace {

void Align(std::vector<uint8_t>& data, size_t to) {
  while (data.size() % to) data.push_back(0);
}

template <class T>
size_t Append(std::vector<uint8_t>& data, const T& record) {
  Align(data, 4);
  size_t at = data.size();
  data.resize(at + sizeof(T));
  std::memcpy(data.data() + at, &record, sizeof(T));
  return at;
}

// The rest of the field is zeroed; a name as long as the field or longer is cut and fills it with
// no closing zero.
void CopyName(char* to, size_t size, const std::string& from) {
  std::memset(to, 0, size);
  std::memcpy(to, from.data(), from.size() < size ? from.size() : size);
}

// The records of every blend of the sequence, then their runs; returns where the records start.
int32_t AppendAnims(std::vector<uint8_t>& data, const CModelBuilder& b, const ModelSequence& seq) {
  Align(data, 4);
  size_t records = data.size();
  size_t boneCount = b.bones.size();
  // Room for all records is made before any run, so they stay one table indexed by blend *
  // boneCount + bone: with 3 bones, blend 1 bone 2 is record 5. A component without values keeps
  // offset 0, which no real run can have because runs begin after the table.
  data.resize(records + seq.blends * boneCount * sizeof(StudioAnim));
  for (int blend = 0; blend < seq.blends; ++blend) {
    for (size_t bone = 0; bone < boneCount; ++bone) {
      size_t record = records + (blend * boneCount + bone) * sizeof(StudioAnim);
      StudioAnim anim{};
      for (int c = 0; c < 6; ++c) {
        const StudioTrack* track = nullptr;
        if (blend < static_cast<int>(seq.tracks.size()) && bone < seq.tracks[blend].size()) {
          track = &seq.tracks[blend][bone][c];
        }
        if (!track || track->empty()) continue;
        std::vector<int16_t> runs = CModelBuilder::EncodeRuns(*track, b.maxRunFrames);
        Align(data, 2);
        // Counted from the bone's own record, not from the file start, so the 16-bit field limits
        // how much data may lie in between.
        size_t offset = data.size() - record;
        if (offset > 0xFFFF) {
          std::fprintf(stderr, "model builder: value runs too far from their record\n");
          std::abort();
        }
        anim.offset[c] = static_cast<uint16_t>(offset);
        size_t at = data.size();
        data.resize(at + runs.size() * 2);
        std::memcpy(data.data() + at, runs.data(), runs.size() * 2);
      }
      std::memcpy(data.data() + record, &anim, sizeof anim);
    }
  }
  return static_cast<int32_t>(records);
}

StudioHeader* HeaderOf(std::vector<uint8_t>& data) { return reinterpret_cast<StudioHeader*>(data.data()); }

}  // namespace

// A root bone and a one-frame sequence are added so that neither table is empty. With no parts
// given, Build falls back to the default single body part, "part0".
std::vector<uint8_t> CModelBuilder::NamesOnly(const std::string& internalName, const std::vector<ModelBodyPart>& parts,
                                              const std::vector<std::string>& textures) {
  CModelBuilder b;
  b.name = internalName;
  b.AddBone("root", -1);
  b.AddSequence("idle", 1);
  b.parts = parts;
  b.textures = textures;
  return b.Build();
}

void CModelBuilder::Patch(std::vector<uint8_t>& file, size_t offset, int32_t value) {
  if (offset + sizeof value > file.size()) {
    std::fprintf(stderr, "model builder: patch past the file\n");
    std::abort();
  }
  std::memcpy(file.data() + offset, &value, sizeof value);
}

// Builds a small model first, then appends the chains and overwrites the six offsets of each bone.
// Separate chains cost bones * 6 * runs * 4 bytes, so 2 bones with 3 runs add 144, while a shared
// chain adds 12. total has to fit one byte.
std::vector<uint8_t> CModelBuilder::RunChains(int bones, int runs, int total, bool shared) {
  CModelBuilder b;
  b.AddBone("root", -1);
  for (int i = 1; i < bones; ++i) b.AddBone("bone" + std::to_string(i), 0);
  b.AddSequence("walk", 1).Track(0, 0, 0) = {0};
  std::vector<uint8_t> d = b.Build();
  const auto* h = HeaderOf(d);
  auto* seq = reinterpret_cast<StudioSequence*>(d.data() + h->sequenceIndex);
  seq->frameCount = runs * total;
  // Read before the first chain() call: appending can move the bytes of d and leave h and seq
  // dangling.
  const size_t records = static_cast<size_t>(seq->animIndex);
  auto chain = [&] {
    Align(d, 2);
    const size_t at = d.size();
    for (int r = 0; r < runs; ++r) {
      StudioAnimValue head{};
      head.run.valid = 1;
      head.run.total = static_cast<uint8_t>(total);
      const int16_t value[2] = {head.value, static_cast<int16_t>(r)};
      d.insert(d.end(), reinterpret_cast<const uint8_t*>(value), reinterpret_cast<const uint8_t*>(value) + 4);
    }
    return at;
  };
  size_t at = shared ? chain() : 0;
  for (int bone = 0; bone < bones; ++bone) {
    for (int c = 0; c < 6; ++c) {
      if (!shared) at = chain();
      const size_t record = records + bone * sizeof(StudioAnim);
      // What counts is where a chain starts, not how long it is. Separate chains start 4 * runs
      // bytes apart, so many runs use up the 16 bits quickly; a shared chain has one start,
      // farthest from the record of bone 0.
      if (at - record > 0xFFFF) {
        std::fprintf(stderr, "model builder: value runs too far from their record\n");
        std::abort();
      }
      const uint16_t offset = static_cast<uint16_t>(at - record);
      std::memcpy(d.data() + record + 2 * c, &offset, 2);
    }
  }
  // Build set the length before the chains were added.
  Patch(d, offsetof(StudioHeader, length), static_cast<int32_t>(d.size()));
  return d;
}

CModelBuilder::Files CModelBuilder::BuildAll() const {
  Files files;
  std::vector<uint8_t>& d = files.model;
  d.resize(sizeof(StudioHeader));
  {
    StudioHeader h{};
    h.id = 0x54534449;  // "IDST"
    h.version = 10;
    CopyName(h.name, sizeof h.name, name);
    std::memcpy(d.data(), &h, sizeof h);
  }

  size_t boneIndex = d.size();
  for (const ModelBone& bone : bones) {
    StudioBone r{};
    CopyName(r.name, sizeof r.name, bone.name);
    r.parent = bone.parent;
    for (int i = 0; i < 6; ++i) {
      r.controller[i] = bone.controller[i];
      r.value[i] = bone.value[i];
      r.scale[i] = bone.scale[i];
    }
    Append(d, r);
  }
  // Append pads before it writes, so aligning first makes the recorded index the position of the
  // first record and not of the padding.
  Align(d, 4);
  size_t controllerIndex = d.size();
  for (const ModelController& c : controllers) {
    StudioBoneController r{};
    r.type = c.type;
    r.start = c.start;
    r.end = c.end;
    r.index = c.index;
    Append(d, r);
  }
  Align(d, 4);
  size_t sequenceIndex = d.size();
  // A sequence record needs the position of its animation data, which is written last, so only the
  // space is taken here.
  d.resize(d.size() + sequences.size() * sizeof(StudioSequence));
  size_t groupIndex = d.size();
  for (const ModelGroup& g : groups) {
    StudioSequenceGroup r{};
    CopyName(r.label, sizeof r.label, g.label);
    CopyName(r.path, sizeof r.path, g.path);
    Append(d, r);
  }
  Align(d, 4);
  size_t attachmentIndex = d.size();
  for (const ModelAttachment& a : attachments) {
    StudioAttachment r{};
    r.bone = a.bone;
    for (int i = 0; i < 3; ++i) r.origin[i] = a.origin[i];
    Append(d, r);
  }
  Align(d, 4);
  size_t bodyPartIndex = d.size();
  size_t bodyPartCount = parts.empty() ? static_cast<size_t>(bodyParts) : parts.size();
  if (parts.empty()) {
    for (int i = 0; i < bodyParts; ++i) {
      StudioBodyPart r{};
      std::snprintf(r.name, sizeof r.name, "part%d", i);
      Append(d, r);
    }
  } else {
    // The part table is reserved whole so that it stays contiguous while sub-models follow it:
    // parts with 1 and 3 sub-models give two part records, then four sub-model records.
    d.resize(d.size() + parts.size() * sizeof(StudioBodyPart));
    for (size_t i = 0; i < parts.size(); ++i) {
      StudioBodyPart r{};
      CopyName(r.name, sizeof r.name, parts[i].name);
      r.modelCount = static_cast<int32_t>(parts[i].subModels.size());
      r.base = 1;
      Align(d, 4);
      r.modelIndex = static_cast<int32_t>(d.size());
      for (const std::string& sub : parts[i].subModels) {
        StudioSubModelRecord m{};
        CopyName(m.name, sizeof m.name, sub);
        Append(d, m);
      }
      std::memcpy(d.data() + bodyPartIndex + i * sizeof(StudioBodyPart), &r, sizeof r);
    }
  }
  Align(d, 4);
  size_t textureIndex = d.size();
  for (const std::string& texture : textures) {
    StudioTexture t{};
    CopyName(t.name, sizeof t.name, texture);
    Append(d, t);
  }

  for (size_t s = 0; s < sequences.size(); ++s) {
    const ModelSequence& seq = sequences[s];
    StudioSequence r{};
    CopyName(r.name, sizeof r.name, seq.name);
    r.fps = seq.fps;
    r.flags = seq.flags;
    r.frameCount = seq.frames;
    r.motionType = seq.motionType;
    r.motionBone = seq.motionBone;
    for (int i = 0; i < 3; ++i) r.linearMovement[i] = seq.linearMovement[i];
    r.blendCount = seq.blends;
    r.blendStart[0] = seq.blendStart;
    r.blendEnd[0] = seq.blendEnd;
    r.sequenceGroup = seq.group;
    // animIndex counts from the start of the file that holds the runs: the model itself for group
    // 0, otherwise the group's file.
    if (seq.group == 0) {
      r.animIndex = AppendAnims(d, *this, seq);
    } else {
      // The map creates an empty file for the first sequence of a group, and later ones append to
      // it. A group number beyond the groups list still gets a file, with an empty name.
      std::vector<uint8_t>& g = files.groups[seq.group];
      if (g.empty()) {
        g.resize(sizeof(StudioHeader));
        StudioHeader gh{};
        gh.id = 0x51534449;  // "IDSQ"
        gh.version = 10;
        CopyName(gh.name, sizeof gh.name, groups.size() > static_cast<size_t>(seq.group) ? groups[seq.group].path : "");
        std::memcpy(g.data(), &gh, sizeof gh);
      }
      r.animIndex = AppendAnims(g, *this, seq);
    }
    std::memcpy(d.data() + sequenceIndex + s * sizeof(StudioSequence), &r, sizeof r);
  }
  Align(d, 4);

  // Taken after the last change of size, since a resize could invalidate the pointer.
  StudioHeader* h = HeaderOf(d);
  h->length = static_cast<int32_t>(d.size());
  h->boneCount = static_cast<int32_t>(bones.size());
  h->boneIndex = static_cast<int32_t>(boneIndex);
  h->controllerCount = static_cast<int32_t>(controllers.size());
  h->controllerIndex = static_cast<int32_t>(controllerIndex);
  h->sequenceCount = static_cast<int32_t>(sequences.size());
  h->sequenceIndex = static_cast<int32_t>(sequenceIndex);
  h->sequenceGroupCount = static_cast<int32_t>(groups.size());
  h->sequenceGroupIndex = static_cast<int32_t>(groupIndex);
  h->bodyPartCount = static_cast<int32_t>(bodyPartCount);
  h->textureCount = static_cast<int32_t>(textures.size());
  h->textureIndex = static_cast<int32_t>(textureIndex);
  h->bodyPartIndex = static_cast<int32_t>(bodyPartIndex);
  h->attachmentCount = static_cast<int32_t>(attachments.size());
  h->attachmentIndex = static_cast<int32_t>(attachmentIndex);
  for (auto& [number, g] : files.groups) {
    Align(g, 4);
    HeaderOf(g)->length = static_cast<int32_t>(g.size());
  }
  return files;
}

// Weapon ids from names, standard model paths, votes and the bounded scan of a server's studio header.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine/studio_records.h"
#include "extensions/studio_name_scan.h"
#include "extensions/weapon_names.h"
#include "tests/quietengine/model_builder.h"

namespace {

// Checks how weapon ids are found from model names and from the names inside a studio file. The
// name tests run tables of inputs through the text functions, and the vote test feeds WeaponVotes
// until an id is learned or lost. The scan tests build a studio file in memory, use Built to find
// the byte offsets of its tables, overwrite chosen fields and call MinModels_ScanHeader. The scan
// must either collect names from within the file or refuse it.
TEST(WeaponNames, IdsComeFromTheFirstRowFoundAndShortNamesOnlyAtWordBounds) {
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"v_ak47.mdl", 28},
      {"models/v_ak47.mdl", 28},
      {"AK47_Gold", 28},
      {"w_m3.mdl", 21},
      {"p_m3_super.mdl", 21},
      {"super_m3", 21},
      {"dm3", 0},
      {"m3x", 0},
      {"busp", 0},
      {"usp_silenced", 16},
      {"usp9", 16},
      {"W_AWP.MDL", 18},
      {"v_mp5navy_tact", 19},
      {"mp5", 19},
      {"glockie", 17},
      {"weapon_hegrenade", 4},
      {"smokegrenade", 9},
      {"v_c4.mdl", 6},
      {"c4x", 0},
      {"xc4", 0},
      {"w_backpack.mdl", 31},
      {"sg552_scope", 27},
      {"m4a1_s", 22},
      {"v_knife_r.mdl", 29},
      {"", 0},
      {"v_", 0},
      {"crate.mdl", 0},
      {"p90x", 30},
  };
  // An id of 0 means no weapon. A letter next to m3, usp or c4 spoils the match, so dm3, m3x, busp
  // and xc4 give 0, while the digit in usp9 does not. Names such as glock and p90 are not bound
  // this way: glockie gives 17 and p90x gives 30.
  for (const Case& c : cases) EXPECT_EQ(MinModels_IdFromName(c.name), c.id) << c.name;
}

TEST(WeaponNames, StandardModelsAreAPrefixAndAShortNameDirectlyInTheModelsFolder) {
  struct Case {
    const char* path;
    bool standard;
  } cases[] = {{"models/v_ak47.mdl", true},       {"models/V_AK47.MDL", true},     {"models/w_backpack.mdl", true},
               {"models/p_mp5.mdl", true},        {"models/v_mp5navy.mdl", false}, {"models/skins/v_ak47.mdl", false},
               {"models/v_ak47_gold.mdl", false}, {"models/x_ak47.mdl", false},    {"models/v_.mdl", false},
               {"models/v_ak47.mdl2", false},     {"v_ak47.mdl", false},           {"", false}};
  // The text between the prefix and .mdl must be a short name as a whole, so mp5 passes and
  // mp5navy does not, although both give an id above. Case is ignored, but a subfolder or anything
  // added to the name makes the answer false.
  for (const Case& c : cases) EXPECT_EQ(MinModels_IsStandardModel(c.path), c.standard) << c.path;
}

TEST(WeaponNames, NormalisedNamesAndSharedKeys) {
  char out[64];
  EXPECT_EQ(std::string(out, Weapon_Normalise("Models\\Skins\\V_Gold.MDL", out, sizeof out)),
            "models/skins/v_gold.mdl");
  struct Case {
    const char* normalised;
    const char* key;
  } cases[] = {{"models/skins/v_gold.mdl", "s|models/skins/gold.mdl"},
               {"models/skins/p_gold.mdl", "s|models/skins/gold.mdl"},
               {"w_gold.mdl", "s|gold.mdl"},
               {"models/skins/gold.mdl", ""},
               {"models/skins/x_gold.mdl", ""}};
  // Dropping v_, p_ or w_ gives the models of one skin the same key, so the first two rows agree.
  // A name without one of these prefixes has no key, and the length is 0.
  for (const Case& c : cases) {
    size_t n = Weapon_SharedKey(c.normalised, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.key) << c.normalised;
  }
  char small[8];
  // The key would have 23 characters. It is refused rather than cut, because a cut key could equal
  // that of another skin. Weapon_Normalise does cut, to 7 characters and a terminator.
  EXPECT_EQ(Weapon_SharedKey("models/skins/v_gold.mdl", small, sizeof small), 0u) << "a key that does not fit";
  EXPECT_EQ(Weapon_Normalise("abcdefghijk", small, sizeof small), 7u);
}

TEST(WeaponVotes, TwoVotesAheadTeachAnIdAndOneContradictionUndoesIt) {
  struct Cast {
    int id, weight;
  };
  struct Case {
    std::vector<Cast> casts;
    int learned;
  } cases[] = {
      {{{28, 1}}, 0},
      {{{28, 1}, {28, 1}}, 28},
      {{{28, 2}}, 28},
      {{{28, 2}, {22, 1}}, 0},
      {{{28, 2}, {28, 2}, {22, 1}}, 28},
      {{{28, 2}, {22, 2}, {22, 2}}, 22},
      {{{0, 2}, {32, 2}, {28, 0}}, 0},
  };
  // An id is learned once it leads by two. A vote also takes from the other ids: 28 at 2 drops to
  // 1 when 22 gets 1, so neither leads and the answer is 0. After two votes of 2 for 28 the same
  // vote leaves 3 against 1, which is still enough. Ids 0 and 32 and a weight of 0 change nothing.
  for (const Case& c : cases) {
    WeaponVotes v;
    for (const Cast& cast : c.casts) v.Cast(cast.id, cast.weight);
    EXPECT_EQ(v.Learned(), c.learned) << c.casts.size() << " casts, first " << c.casts[0].id;
  }
  WeaponVotes v;
  // 40 votes of 2 would make 80 without the cap. With it, a long run of agreement can still be
  // outvoted later.
  for (int i = 0; i < 40; ++i) v.Cast(28, 2);
  v.Cast(22, 1);
  EXPECT_EQ(v.counts[28], 59) << "capped at 60, then one less";
  EXPECT_EQ(v.counts[22], 1);
}

// A built studio file and the byte offsets of its tables.
struct Built {
  std::vector<uint8_t> file;
  // The reference points into the vector's own bytes, so it lasts only until the file is resized
  // or replaced.
  StudioHeader& Header() { return *reinterpret_cast<StudioHeader*>(file.data()); }
  size_t BodyPart(int i) { return static_cast<size_t>(Header().bodyPartIndex) + i * sizeof(StudioBodyPart); }
  size_t SubModels(int part) {
    StudioBodyPart p;
    // The record is copied out, so its offset in the file needs no particular alignment.
    std::memcpy(&p, file.data() + BodyPart(part), sizeof p);
    return static_cast<size_t>(p.modelIndex);
  }
  size_t Texture(int i) { return static_cast<size_t>(Header().textureIndex) + i * sizeof(StudioTexture); }
  bool Scan(StudioNameScan* out) { return MinModels_ScanHeader(file.data(), file.size(), out); }
};

Built Make(const std::string& internal, const std::vector<ModelBodyPart>& parts,
           const std::vector<std::string>& textures) {
  return Built{CModelBuilder::NamesOnly(internal, parts, textures)};
}

TEST(StudioNameScan, NamesOfBodyPartsSubModelsAndTexturesGiveOneIdOrAConflict) {
  struct Case {
    const char* internal;
    std::vector<ModelBodyPart> parts;
    std::vector<std::string> textures;
    int id;
    bool conflict, world, item;
  } cases[] = {
      {"weapons/gold.mdl", {{"body", {"ak47_reference"}}}, {"grip.bmp"}, 28, false, false, false},
      {"gold.mdl", {{"body", {"lod0", "ak47_ref"}}, {"arms", {"hands"}}}, {"AK47_SKIN.bmp"}, 28, false, false, false},
      {"gold.mdl", {{"body", {"ak47_ref"}}}, {"m4a1_skin.bmp"}, 0, true, false, false},
      {"gold.mdl", {{"body", {"ref"}}}, {"kevlar.bmp"}, 0, false, false, true},
      {"gold.mdl", {{"shield_body", {}}}, {}, 0, false, false, true},
      {"gold.mdl", {}, {"w_gold.bmp"}, 0, false, true, false},
      {"gold.mdl", {}, {}, 0, false, false, false},
  };
  // Names that agree, such as ak47_ref and AK47_SKIN, give one id. An ak47 part with an m4a1
  // texture sets conflict and leaves the id at 0. The words kevlar and shield mark an item, and a
  // w_ name marks a world model, both without an id.
  for (const Case& c : cases) {
    Built b = Make(c.internal, c.parts, c.textures);
    StudioNameScan scan;
    ASSERT_TRUE(b.Scan(&scan)) << c.internal;
    EXPECT_STREQ(scan.internalName, c.internal);
    EXPECT_EQ(scan.id, c.id) << c.textures.size();
    EXPECT_EQ(scan.conflict, c.conflict) << c.id;
    EXPECT_EQ(scan.hasWorldPrefix, c.world) << c.id;
    EXPECT_EQ(scan.isItem, c.item) << c.id;
  }
}

TEST(StudioNameScan, DamagedHeadersAreNotScanned) {
  struct Damage {
    const char* what;
    size_t (*where)(Built&);
    int32_t value;
  };
  auto length = [](Built&) { return offsetof(StudioHeader, length); };
  // Each row spoils one 32-bit field of a file that is otherwise good. 0x7FFFFFF0 is 15 below the
  // largest signed 32-bit value, so adding the size of a sub-model to it in that type would
  // overflow; the bounds check has to hold there too.
  const Damage damages[] = {
      {"body-part count above 4096", [](Built&) { return offsetof(StudioHeader, bodyPartCount); }, 4097},
      {"negative body-part count", [](Built&) { return offsetof(StudioHeader, bodyPartCount); }, -1},
      {"texture count above 4096", [](Built&) { return offsetof(StudioHeader, textureCount); }, 4097},
      {"negative body-part offset", [](Built&) { return offsetof(StudioHeader, bodyPartIndex); }, -76},
      {"negative texture offset", [](Built&) { return offsetof(StudioHeader, textureIndex); }, -4},
      {"textures past the length", [](Built&) { return offsetof(StudioHeader, textureIndex); }, 0x7FFFFF00},
      {"sub-model count above 4096", [](Built& b) { return b.BodyPart(0) + offsetof(StudioBodyPart, modelCount); },
       4097},
      {"sub-models past the length", [](Built& b) { return b.BodyPart(0) + offsetof(StudioBodyPart, modelIndex); },
       0x7FFFFFF0},
      {"negative sub-model offset", [](Built& b) { return b.BodyPart(0) + offsetof(StudioBodyPart, modelIndex); },
       -112},
      {"a length below the header", length, 100},
      {"a length past the bytes", length, 1 << 20},
      {"a negative length", length, -1},
  };
  for (const Damage& d : damages) {
    Built b = Make("gold.mdl", {{"body", {"ak47_ref"}}}, {"skin.bmp"});
    CModelBuilder::Patch(b.file, d.where(b), d.value);
    StudioNameScan scan;
    // Starting from 99 shows that a refused scan clears the result itself, instead of leaving what
    // the caller had in it.
    scan.id = 99;
    EXPECT_FALSE(b.Scan(&scan)) << d.what;
    EXPECT_EQ(scan.id, 0) << d.what;
  }

  // Every body part may point at one table: the sub-models one header makes us read are bounded.
  Built shared = Make("gold.mdl", {{"a", {"ak47"}}, {"b", {}}, {"c", {}}}, {});
  StudioBodyPart first;
  std::memcpy(&first, shared.file.data() + shared.BodyPart(0), sizeof first);
  // The table's offset was saved above. With a count of 0 the name ak47 is still in the file but
  // belongs to no table, so the id must be 0.
  CModelBuilder::Patch(shared.file, shared.BodyPart(0) + offsetof(StudioBodyPart, modelCount), 0);
  StudioNameScan scan;
  EXPECT_TRUE(shared.Scan(&scan)) << "counts of 0 are empty tables";
  EXPECT_EQ(scan.id, 0);
  // The three parts now share the first one's table, so ak47 is read three times. Equal names must
  // not count as a conflict.
  for (int i = 0; i < 3; ++i) {
    CModelBuilder::Patch(shared.file, shared.BodyPart(i) + offsetof(StudioBodyPart, modelCount), 1);
    CModelBuilder::Patch(shared.file, shared.BodyPart(i) + offsetof(StudioBodyPart, modelIndex), first.modelIndex);
  }
  EXPECT_TRUE(shared.Scan(&scan));
  EXPECT_EQ(scan.id, 28);
}

TEST(StudioNameScan, FullNameFieldsAreReadWithinTheirSixtyFourBytes) {
  Built b = Make("gold.mdl", {{"body", {"ref"}}}, {"skin.bmp"});
  // The texture's name fills its field; the flags after it spell "ak47".
  std::memset(b.file.data() + b.Texture(0), 'z', 64);
  // In little-endian order the value is stored as 61 6B 34 37, right behind a name that has no
  // terminator. A read that went on to the next zero byte would find the weapon and give 28.
  CModelBuilder::Patch(b.file, b.Texture(0) + offsetof(StudioTexture, flags), 0x37346B61);
  std::memset(b.file.data() + b.SubModels(0), 'q', 64);
  std::memset(b.file.data() + offsetof(StudioHeader, name), 'n', 64);
  StudioNameScan scan;
  ASSERT_TRUE(b.Scan(&scan));
  EXPECT_EQ(scan.id, 0) << "nothing read past a name field";
  // The field is copied whole, so internalName must have room for 64 characters and a terminator
  // of its own.
  EXPECT_EQ(std::string(scan.internalName), std::string(64, 'n'));
  EXPECT_FALSE(MinModels_ScanHeader(b.file.data(), sizeof(StudioHeader) - 1, &scan)) << "fewer bytes than a header";
  EXPECT_FALSE(MinModels_ScanHeader(nullptr, 1000, &scan));
}

}  // namespace

// Models and group files from outside that must neither crash a draw nor cost more than their size: a checked
// model replaced in place, a new level, bone counts past the matrices, group files shorter than they claim, group
// paths out of the game folder, and value runs walked again and again (counted in run steps).
#include <cstring>
#include <string>
#include <vector>

#include "core/entry_points.h"
#include "tests/studio_fixture.h"

namespace {

// A view into the vector's own bytes, not a copy: a write through it edits the model in place, and
// the pointer is stale once the vector reallocates.
StudioHeader* H(std::vector<uint8_t>& d) { return reinterpret_cast<StudioHeader*>(d.data()); }
// Sequence 0, reached through the offset in the header, so the header has to be intact when this
// is called.
StudioSequence* Seq(std::vector<uint8_t>& d) {
  return reinterpret_cast<StudioSequence*>(d.data() + H(d)->sequenceIndex);
}

// Every bone after "root" hangs directly from bone 0. The one filled track holds the frame number
// as its value, 0, 1, 2, 3 for four frames, so the pose depends on the frame.
CModelBuilder Animated(int bones, int frames) {
  CModelBuilder b;
  b.AddBone("root", -1);
  for (int i = 1; i < bones; ++i) b.AddBone("b" + std::to_string(i), 0);
  ModelSequence& s = b.AddSequence("walk", frames);
  for (int f = 0; f < frames; ++f) s.Track(0, 0, 0).push_back(static_cast<int16_t>(f));
  return b;
}

std::vector<std::string> DevLines(CCallLog& log, size_t mark) { return log.Args("conDevPrintf", mark); }

using StudioVerdicts = CStudioTest;

TEST_F(StudioVerdicts, AModelCopiedOverACheckedOneAtItsAddressIsCheckedAgain) {
  ModelRecord* model = Give(Animated(2, 4));
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  std::vector<uint8_t>& data = world().Find(model)->data;
  // A verdict looked up by address and length alone would still match here, so the draw can return
  // 0 only if the changed header itself is noticed.
  H(data)->boneCount = 400;  // same address, same length field
  const size_t mark = engine.log.Mark();
  EXPECT_EQ(client->drawEntity(kStudioDraw), 0);
  // The refusal has to come before the engine is handed the header, not halfway through a draw.
  EXPECT_EQ(engine.log.Count("studioApi.setHeader", mark), 0);
  const std::vector<std::string> lines = DevLines(engine.log, mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("more than 128 bones"), std::string::npos) << lines[0];
}

TEST_F(StudioVerdicts, ANewLevelChecksEveryModelAgain) {
  ModelRecord* model = Give(Animated(2, 4));
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  // Damaged where the header and its tables do not show: within the level the file keeps its verdict and is
  // posed safely, the next level checks it again.
  std::vector<uint8_t>& data = world().Find(model)->data;
  // offset[0] counts from the StudioAnim record, not from the start of the file, and leads to the
  // runs of the track Animated filled. A run whose total is 0 covers no frames, so a walk that
  // advances by totals gains nothing from it.
  auto* anim = reinterpret_cast<StudioAnim*>(data.data() + Seq(data)->animIndex);
  reinterpret_cast<StudioAnimValue*>(reinterpret_cast<uint8_t*>(anim) + anim->offset[0])->run.total = 0;
  EXPECT_EQ(client->drawEntity(kStudioDraw), 1);
  // Stands for the level change that ends the old verdicts. The mark is taken after it, so only
  // what the next draw prints is counted.
  HUD_VidInit();
  const size_t mark = engine.log.Mark();
  EXPECT_EQ(client->drawEntity(kStudioDraw), 0);
  const std::vector<std::string> lines = DevLines(engine.log, mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("value runs outside the file"), std::string::npos) << lines[0];
}

TEST_F(StudioVerdicts, BoneLoopsStopAtTheMatricesWhateverTheHeaderSays) {
  // Posed straight, as if a verdict had let it through.
  ModelRecord* model = Give(Animated(200, 2));
  // Sets the renderer's header directly, going round drawEntity and the check there that would
  // refuse 200 bones.
  UseHeader(model);
  // Room for all 200 bones, so a loop that runs too far lands in memory the test owns and shows as
  // a changed 7 instead of corrupting something else.
  std::vector<BoneMatrix> bones(200), light(200);
  for (BoneMatrix* m : {bones.data(), light.data()})
    for (int i = 0; i < 200; ++i)
      for (auto& row : m[i])
        for (float& v : row) v = 7.0f;
  // The renderer is a global that outlives these vectors, so the engine's pointers are put back
  // before the checks; otherwise later tests would write to freed memory.
  BoneMatrix* const engineBones = renderer().m_boneMatrices;
  BoneMatrix* const engineLight = renderer().m_lightMatrices;
  renderer().m_boneMatrices = bones.data();
  renderer().m_lightMatrices = light.data();
  // The order matters: building fills the matrices, caching stores them with their count, and
  // merging reads that cache. Merging the model with itself lets its bone names match the cached
  // ones.
  renderer().BuildBones();
  renderer().CacheBones();
  renderer().MergeCachedBones(model);
  renderer().m_boneMatrices = engineBones;
  renderer().m_lightMatrices = engineLight;
  EXPECT_EQ(renderer().m_cachedBoneCount, kStudioMaxBones);
  // The last bone within the limit must be written, which catches a loop that stops one too early;
  // the loop below catches one that stops too late.
  EXPECT_NE(bones[kStudioMaxBones - 1][0][0], 7.0f) << "the bones the engine has matrices for are built";
  for (int i = kStudioMaxBones; i < 200; ++i) {
    EXPECT_EQ(bones[i][0][0], 7.0f) << i;
    EXPECT_EQ(light[i][0][0], 7.0f) << i;
  }
}

using StudioGroupFiles = CStudioTest;

TEST_F(StudioGroupFiles, AGroupFileIsJudgedByItsRealLength) {
  engine.cvars.SetFloat("developer", 1);
  CModelBuilder b = Animated(1, 4);
  // The added group is number 1, the index that both the sequence and files.groups.at(1) use.
  b.groups.push_back({"walk", "models/test01.mdl"});
  b.sequences[0].group = 1;
  // The same value on every frame makes the result independent of the time drawn: rest value 3
  // plus track 5 gives 8 when the group is used, and 3 alone when it is refused.
  b.sequences[0].Track(0, 0, 0) = {5, 5, 5, 5};
  b.bones[0].value[0] = 3;
  const CModelBuilder::Files files = b.BuildAll();
  const std::vector<uint8_t>& group = files.groups.at(1);
  const struct {
    const char* what;
    std::vector<uint8_t> (*file)(const std::vector<uint8_t>&);
    int32_t animIndex;    // where the model's sequence puts its records in the group file (0: as built)
    const char* refusal;  // null: sound
  } cases[] = {
      {"as built", [](const std::vector<uint8_t>& g) { return g; }, 0, nullptr},
      {"256 bytes claiming 0x7fffff00",
       [](const std::vector<uint8_t>& g) {
         std::vector<uint8_t> f(g);
         f.resize(256);
         // Byte 72 is the length field. Records at 100000 lie inside the claimed 0x7fffff00 bytes
         // but far outside the real 256, so a bound taken from the claim would let them through.
         CModelBuilder::Patch(f, 72, 0x7fffff00);
         return f;
       },
       100000, "its length field lies past the file's end"},
      {"a length field one byte past the end",
       [](const std::vector<uint8_t>& g) {
         std::vector<uint8_t> f(g);
         // The smallest possible overstatement, to catch a comparison that is off by one.
         CModelBuilder::Patch(f, 72, static_cast<int32_t>(f.size() + 1));
         return f;
       },
       0, "its length field lies past the file's end"},
      {"shorter than its header",
       [](const std::vector<uint8_t>& g) { return std::vector<uint8_t>(g.begin(), g.begin() + 40); }, 0,
       "shorter than its header"},
  };
  int index = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = c.file(group);
    // A path of its own for each case, such as models/group1001.mdl for index 10, so that no case
    // can be served a group file loaded by an earlier one.
    const std::string path = "models/group" + std::to_string(index) + "01.mdl";
    engine.files.Add(path, std::string(file.begin(), file.end()));
    std::vector<uint8_t> model = files.model;
    auto* groups = reinterpret_cast<StudioSequenceGroup*>(model.data() + H(model)->sequenceGroupIndex);
    // The copy below brings no terminator; the zeros left behind it end the string.
    std::memset(groups[1].path, 0, sizeof groups[1].path);
    std::memcpy(groups[1].path, path.data(), path.size());
    if (c.animIndex) Seq(model)->animIndex = c.animIndex;
    entity->model = world().AddModel(index, "models/group" + std::to_string(index) + ".mdl", model);
    const size_t mark = engine.log.Mark();
    // A refused group does not refuse the model, so both draws return 1. The second would reveal a
    // repeated load or a repeated message.
    ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
    ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
    const std::vector<std::string> lines = DevLines(engine.log, mark);
    if (!c.refusal) {
      EXPECT_EQ(lines.size(), 1u) << "loading only";
      EXPECT_NEAR(world().draws.back().bones[0][3], 3.0f + 5.0f, 1e-4f) << "the group's track";
    } else {
      ASSERT_EQ(lines.size(), 2u) << "loading, then the refusal, once";
      EXPECT_EQ(lines[1], "\"Refusing sequence group " + path + ": " + c.refusal + "\n\"");
      EXPECT_NEAR(world().draws.back().bones[0][3], 3.0f, 1e-5f) << "the rest pose";
    }
    ++index;
  }
}

TEST_F(StudioGroupFiles, AGroupPathOutOfTheGameFolderIsNeverLoaded) {
  engine.cvars.SetFloat("developer", 1);
  // Each path breaks out differently: leading "..", a leading slash, a drive colon, a backslash,
  // and ".." after a valid folder.
  const char* const paths[] = {"../../outside01.mdl", "/etc/models01.mdl", "C:models01.mdl", "models\\x01.mdl",
                               "models/../../x01.mdl"};
  int index = 10;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    CModelBuilder b = Animated(1, 4);
    b.groups.push_back({"walk", path});
    b.sequences[0].group = 1;
    const CModelBuilder::Files files = b.BuildAll();
    // The file does exist under the bad path, so the missing load can't be put down to a missing
    // file.
    engine.files.Add(path, std::string(files.groups.at(1).begin(), files.groups.at(1).end()));
    entity->model = world().AddModel(index++, "models/outside.mdl", files.model);
    const size_t mark = engine.log.Mark();
    ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
    ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
    EXPECT_EQ(engine.log.Count("studioApi.loadIntoCache", mark), 0);
    EXPECT_EQ(engine.log.Count("loadGameFile", mark), 0);
    EXPECT_EQ(DevLines(engine.log, mark), std::vector<std::string>{"\"Refusing sequence group " + std::string(path) +
                                                                   ": its path leaves the game folder\n\""});
  }
}

// Run steps a model may cost: the check and each draw walk at most twice as many runs as the file has bytes.
constexpr uint64_t kStepsPerByte = 2;

TEST_F(StudioVerdicts, ValueRunsCostNoMoreRunStepsThanTheFileHasBytes) {
  // 256 runs of 255 frames make 65,280, just under the 65,535 limit, so the second case gets past
  // the frame rule and meets the run budget. The third has 16 * 16 = 256 frames and unshared
  // chains, and passes both.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* refusal;  // null: sound
  } cases[] = {
      // 14,000 runs of 255 frames, 3,570,000 frames, every component walking them.
      {"frames past 65535", CModelBuilder::RunChains(8, 14000, 255, true), "more than 65535 frames"},
      {"one chain walked by every component", CModelBuilder::RunChains(32, 256, 255, true),
       "more value runs to walk than the file has bytes"},
      {"a chain of its own for every component", CModelBuilder::RunChains(32, 16, 16, false), nullptr},
  };
  engine.cvars.SetFloat("developer", 1);
  int index = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    entity->model = world().AddModel(index++, "models/runs.mdl", c.file);
    entity->curState.frame = 250;  // near the last frame: every walk goes almost to its end
    const size_t mark = engine.log.Mark();
    // The counter is global and keeps growing across cases, so only the difference counts.
    const uint64_t before = g_studioRunSteps;
    constexpr int kDraws = 10;
    for (int i = 0; i < kDraws; ++i) EXPECT_EQ(client->drawEntity(kStudioDraw), c.refusal ? 0 : 1);
    // One check plus ten draws: a 1,000-byte file may cost 2 * 1,000 * 11 = 22,000 steps.
    EXPECT_LE(g_studioRunSteps - before, kStepsPerByte * c.file.size() * (kDraws + 1)) << c.file.size() << " bytes";
    const std::vector<std::string> lines = DevLines(engine.log, mark);
    if (c.refusal) {
      // One line for ten draws: the refusal is remembered, not reported on each draw.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.refusal), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
      // Without this, a counter that never moved would satisfy the upper limit too.
      EXPECT_GT(g_studioRunSteps - before, 0u) << "the runs are walked";
    }
  }
}

}  // namespace

// Where the containers put their objects, with objects that record the
// rectangle they are given.
#include <gtest/gtest.h>

#include "internal/app/ui/boxes.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

// Probes with fixed minimum sizes are laid out by the containers and then asked which rectangle
// they were given. The containers tested here make no ImGui calls of their own, so the tests set
// up no context. Tests that rely on the default gap call SetTheme(nullptr) first to fix the
// padding.
struct Probe : Widget {
  explicit Probe(ImVec2 min) : min(min) {}
  ImVec2 min;
  // Stays at -1 until Draw is called, which shows that an object was skipped.
  ImVec2 pos{-1, -1}, size{-1, -1};
  ImVec2 MinSize() override { return min; }
  void Draw(ImVec2 p, ImVec2 s) override {
    pos = p;
    size = s;
  }
};

std::shared_ptr<Probe> P(float w, float h) { return std::make_shared<Probe>(ImVec2(w, h)); }

// The first argument is evaluated twice, so it must have no side effects.
#define EXPECT_VEC(v, x_, y_)   \
  do {                          \
    EXPECT_FLOAT_EQ((v).x, x_); \
    EXPECT_FLOAT_EQ((v).y, y_); \
  } while (0)

TEST(Boxes, StacksSkipHiddenObjectsAndPutGapsBetweenTheRest) {
  SetTheme(nullptr);  // padding 4
  auto a = P(50, 10), b = P(80, 20), c = P(30, 5);
  b->Hide();
  VBox v({a, b, c});
  // The widest visible object is 50; the heights are 10 + 4 + 5, with one gap because b is hidden.
  EXPECT_VEC(v.MinSize(), 50, 19);
  v.Draw(ImVec2(100, 200), ImVec2(300, 400));
  EXPECT_VEC(a->pos, 100, 200);
  EXPECT_VEC(a->size, 300, 10);
  EXPECT_VEC(c->pos, 100, 214);
  EXPECT_VEC(b->pos, -1, -1);  // a hidden object is not drawn

  b->Show();
  HBox h({a, b, c}, 2);
  // 50 + 80 + 30 plus two gaps of 2.
  EXPECT_VEC(h.MinSize(), 164, 20);
  h.Draw(ImVec2(0, 0), ImVec2(500, 40));
  EXPECT_VEC(b->pos, 52, 0);
  EXPECT_VEC(b->size, 80, 40);
  EXPECT_VEC(c->pos, 134, 0);
}

TEST(Boxes, GridColumnsShareTheWidthAndRowsTakeTheirTallest) {
  SetTheme(nullptr);
  auto a = P(40, 10), b = P(60, 30), c = P(20, 12);
  Grid g(2, {a, b, c, nullptr}, 10);
  // Two columns as wide as the widest object, 60, plus one gap of 10; rows of 30 and 12 plus a
  // gap.
  EXPECT_VEC(g.MinSize(), 130, 52);
  g.Draw(ImVec2(0, 0), ImVec2(210, 100));
  EXPECT_VEC(a->size, 100, 30);
  EXPECT_VEC(b->pos, 110, 0);
  // The second row starts below the first row's 30 and the gap of 10.
  EXPECT_VEC(c->pos, 0, 40);
  EXPECT_VEC(c->size, 100, 12);
}

TEST(Boxes, InsetAndCenter) {
  auto a = P(40, 10);
  Inset in(a, 12, 16, 12, 16);
  EXPECT_VEC(in.MinSize(), 72, 34);
  in.Draw(ImVec2(5, 5), ImVec2(200, 100));
  EXPECT_VEC(a->pos, 21, 17);
  EXPECT_VEC(a->size, 168, 76);

  Center ctr(a, ImVec2(64, 32));
  EXPECT_VEC(ctr.MinSize(), 64, 32);
  ctr.Draw(ImVec2(0, 0), ImVec2(200, 100));
  // The fixed 64 by 32 replaces the content's minimum: (200 - 64) / 2 and (100 - 32) / 2.
  EXPECT_VEC(a->pos, 68, 34);
  EXPECT_VEC(a->size, 64, 32);
}

TEST(Boxes, BorderGivesTheCentreWhatTopAndBottomLeave) {
  SetTheme(nullptr);
  auto t = P(10, 20), b = P(30, 40), c = P(50, 5);
  Border br(t, b, c, 0);
  EXPECT_VEC(br.MinSize(), 50, 65);
  br.Draw(ImVec2(0, 10), ImVec2(200, 300));
  EXPECT_VEC(t->pos, 0, 10);
  EXPECT_VEC(b->pos, 0, 270);
  EXPECT_VEC(c->pos, 0, 30);
  // The area ends at 310; the bottom takes 40 and the top ends at 30, which leaves 240.
  EXPECT_VEC(c->size, 200, 240);
}

TEST(Boxes, AnObjectReplacedWhileItsContainerDrawsStaysAliveForThatDraw) {
  VBox v({});
  struct Replacer : Widget {
    VBox* owner = nullptr;
    int* draws = nullptr;
    ImVec2 MinSize() override { return ImVec2(1, 1); }
    void Draw(ImVec2, ImVec2) override {
      ++*draws;
      owner->objects.clear();  // drops the last reference but this one
    }
  };
  // Counted outside the widget, which no longer exists when the count is read.
  int draws = 0;
  auto r = std::make_shared<Replacer>();
  r->owner = &v;
  r->draws = &draws;
  v.objects = {r, P(1, 1)};
  std::weak_ptr<Replacer> weak = r;
  // Leaves the box as sole owner, so the widget's life depends on the copies made during Draw.
  r.reset();
  v.Draw(ImVec2(0, 0), ImVec2(10, 10));
  EXPECT_EQ(draws, 1);
  // Those copies are gone once Draw returns, and the widget with them.
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace ui

// The graph editor's display: node beams, link and camp lines, the node panels, and the editing assists
// (noclip kept, jump learning, automatic placement) that run in the same per-frame step.
#include <cmath>
#include <ctime>

#include "engine/convar.h"
#include "engine/entity_view.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "support/format.h"
#include "support/timers.h"

namespace bot {

namespace {

// Runs one editor step each time DrawEditor is called. Edits come first (noclip, jump learning,
// automatic placement), so the drawing that follows sees the nodes they added. The drawing loop
// then beams the nodes in sight and picks the nearest, and that node's links, camp directions,
// radius, practice data and text panels follow. The stamps nodeDisplayTimes, displayTime and
// displayTime2 keep beams and panels from being sent on every call. facingNode is refreshed here
// and read again by the path commands.
constexpr int32_t kMoveFlyType = 5;
constexpr int32_t kMoveNoclipType = 8;
constexpr int32_t kButtonJumpBit = 2;
// Compared with squared distances, so it stands for about 3162 units: a node further away than
// that is not picked as the nearest.
constexpr float kNoDistance = 9999999.0f;
// Half the panels' hold time of 1.92 seconds, so a panel is replaced before it runs out while the
// editor stays on the node.
constexpr float kDetailPeriod = 0.96f;
constexpr float kPointerPeriod = 0.5f;

struct Colour {
  int32_t r, g, b;
};

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// The first match wins, so a goal node that is also CT-only stays purple. The team flags only tint
// a camp node: Camp with TerroristOnly gives 255,160,160 instead of the plain red.
Colour NodeColour(int32_t flags) {
  if ((flags & Goal) != 0) return {128, 0, 255};
  if ((flags & Ladder) != 0) return {128, 64, 0};
  if ((flags & Rescue) != 0) return {255, 255, 255};
  if ((flags & Camp) != 0) {
    if ((flags & TerroristOnly) != 0) return {255, 160, 160};
    if ((flags & CTOnly) != 0) return {160, 160, 255};
    return {0, 255, 255};
  }
  if ((flags & TerroristOnly) != 0) return {255, 0, 0};
  if ((flags & CTOnly) != 0) return {0, 0, 255};
  return {0, 255, 0};
}

// Gives the colour of the beam's upper part. False leaves out untouched and tells the caller to
// draw the beam in one piece; Sniper wins over NoHostage, and NoHostage over Lift.
bool KindColour(int32_t flags, Colour& out) {
  if ((flags & Sniper) != 0) out = {130, 87, 0};
  else if ((flags & NoHostage) != 0) out = {255, 255, 255};
  else if ((flags & Lift) != 0) out = {255, 0, 255};
  else return false;
  return true;
}

void Beam(Edict* editor, const tstd::Vec3D& a, const tstd::Vec3D& b, int32_t width, const Colour& c, int32_t brightness,
          int32_t life, int32_t sprite) {
  game().DrawBeam(editor, a, b, width, c.r, c.g, c.b, brightness, 0, life, sprite);
}

void Panel(Edict* editor, float x, float y, uint8_t channel, tstd::StringRef text) {
  HudTextParams p;
  p.x = x;
  p.y = y;
  p.effect = 0;
  for (int i = 0; i < 3; ++i) p.color1[i] = p.color2[i] = 255;
  p.color1[3] = p.color2[3] = 1;
  p.fade_in = p.fade_out = 0.0f;
  p.hold = 1.92f;
  p.effect_time = 0.0f;
  p.channel = channel;
  game().ShowHudText(editor, p, text);
}

// The time stays an empty string when the local time can't be had, and a null map name prints as
// nothing.
String MapLine() {
  const char* map = game().MapName();
  char stamp[64] = {};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
  String line;
  line.assignf("      Map: %s, Time: %s\n", map != nullptr ? map : "", stamp);
  return line;
}

}  // namespace

// Returns an empty text for an index out of range. The second number printed is the last index,
// not the count: with 10 nodes the last one reads "Node 9 of 9".
String Graph::DescribeNode(tstd::StringRef label, int32_t index) const {
  String out;
  if (!in_range(index)) return out;
  const Node& n = node(index);
  static constexpr struct {
    int32_t flag;
    const char* word;
  } kWords[] = {{Lift, "LIFT"},     {Crouch, "CROUCH"},       {Camp, "CAMP"},          {TerroristOnly, "TERRORIST"},
                {CTOnly, "CT"},     {Sniper, "SNIPER"},       {Goal, "GOAL"},          {Ladder, "LADDER"},
                {Rescue, "RESCUE"}, {DoubleJump, "JUMPHELP"}, {NoHostage, "NOHOSTAGE"}};
  String flags;
  for (const auto& w : kWords) {
    if ((n.flags & w.flag) == 0) continue;
    flags.append(" ");
    flags.append(w.word);
  }
  // Jump is a property of links, not of the node, so the word is added once when at least one used
  // outgoing link carries it.
  for (const Link& link : n.links) {
    if (link.index != -1 && (link.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0) {
      flags.append(" JUMP");
      break;
    }
  }
  if (flags.empty()) flags.assign("(none)");
  String light;
  // Equality within one millionth of the larger value, but at least 0.001. A light still at the
  // value AddNode stores for a new node is shown as "Invalid".
  const float tolerance = std::fmax(0.001f, std::fmax(std::fabs(n.light), kLightUnmeasured) * 1e-6f);
  if (std::fabs(n.light - kLightUnmeasured) <= tolerance) light.assign("Invalid");
  else light.assignf("%1.f", static_cast<double>(n.light));
  String name(label);
  out.assignf(
      "      %s node:\n       Node %d of %d, Radius: %.1f, Light: %s\n       Flags: %s\n       Origin: (%.1f, %.1f, "
      "%.1f)\n",
      name.c_str(), index, node_count() - 1, static_cast<double>(n.radius), light.c_str(), flags.c_str(),
      static_cast<double>(n.origin.x), static_cast<double>(n.origin.y), static_cast<double>(n.origin.z));
  return out;
}

// Works in stages that can each end the call: no valid editor, no node in sight, or details not
// due yet.
void Graph::DrawEditor() {
  Game& g = game();
  if (!g.IsValidEntity(editor)) return;
  EntityVars& v = editor->v;
  const float now = tstd::engine_time();
  const bool alive = v.deadflag == 0 && v.health > 0.0f;

  // Noclip kept on.
  if ((editFlags & kEditFlagNoclip) != 0 && alive && v.movetype != kMoveNoclipType) v.movetype = kMoveNoclipType;

  // Jump learning: the take-off node when jump is pressed, the landing node and the jump link once down again.
  if (learnJump) {
    if (!jumpStarted) {
      if ((v.button & kButtonJumpBit) != 0) {
        AddNode(AddJumpStart);
        jumpStartTime = now;
        jumpStarted = true;
      } else {
        // Refreshed on each call until jump is pressed, so the values kept are from the last call
        // before the press. AddNode places the take-off node by this origin and gives the link
        // this velocity.
        jumpVelocity = ToVec(v.velocity);
        jumpStartOrigin = ToVec(v.origin);
      }
    } else if (((v.flags & kFlagOnGround) != 0 || v.movetype == kMoveFlyType) && now - jumpStartTime > 0.1f) {
      // The 0.1 second wait keeps the ground contact at the moment of the press from counting as
      // the landing. A ladder counts as a landing too.
      AddNode(AddJumpEnd);
      jumpStarted = false;
      learnJump = false;
    }
  }

  const tstd::Vec3D here = ToVec(v.origin);
  // Automatic placement: a node wherever the editor walks 128 units from its last one with none reachable near.
  if ((editFlags & kEditFlagAutoPlace) != 0 && (v.flags & (kFlagOnGround | kFlagPartialGround)) != 0 &&
      (here - lastAddOrigin).length_sq() > 16384.0f) {
    // Squared distance to the closest reachable node; 16384 is 128 squared. A reachable node 100
    // units away (10000) prevents a new one, while one that can't be reached doesn't count however
    // near it is.
    float nearest = kNoDistance;
    for (int32_t i = 0; i < node_count(); ++i) {
      const tstd::Vec3D& at = node(i).origin;
      float d2 = (at - here).length_sq();
      // The cheap comparison goes first, so reachability is tested only for nodes that would beat
      // the current best.
      if (d2 < nearest && IsNodeReachable(here, at, 45.0f)) nearest = d2;
    }
    if (nearest >= 16384.0f || node_count() == 0) AddNode(AddNormal);
  }

  facingNode = GetFacingNode();

  // The node beams, each at most once a second.
  // Added nodes get a time of their own; an erase renumbers the nodes, so every node is drawn again.
  if (nodeDisplayTimes.length() > nodes.length()) nodeDisplayTimes.clear();
  while (nodeDisplayTimes.length() < nodes.length()) nodeDisplayTimes.push(-1e9f);
  const float drawDistance = cv("graph_draw_distance").value();
  // A dead or noclipping editor sees every node within the draw distance. Otherwise a node 64
  // units away or more (4096 squared) must lie in the view cone and have a clear line of sight;
  // nearer ones are shown even behind the editor.
  const bool seesAll = !alive || v.movetype == kMoveNoclipType;
  float nearestSq = kNoDistance;
  int32_t nearest = -1;
  for (int32_t i = 0; i < node_count(); ++i) {
    const Node& n = node(i);
    const float d2 = (n.origin - here).length_sq();
    if (d2 >= drawDistance * drawDistance) continue;
    // The cone first: it is free, the line of sight costs a trace.
    if (!seesAll && d2 >= 4096.0f && !(IsInViewCone(n.origin, editor) && g.CanSeePoint(editor, n.origin))) continue;
    // Done before the time check below, so the nearest node is found on each call, even when its
    // beam isn't due.
    if (d2 < nearestSq) {
      nearestSq = d2;
      nearest = n.number;
    }
    // A reference, so the new stamp goes straight into the array. A node drawn at 10.0 is skipped
    // up to and including 11.0.
    float& shown = nodeDisplayTimes[static_cast<size_t>(i)];
    // A time ahead of now belongs to an earlier level's clock.
    if (now <= shown + 1.0f && shown <= now) continue;
    shown = now;
    // The beam is centred on the origin: 36 units up and down for a standing node, 18 for a
    // crouching one.
    const float height = (n.flags & Crouch) != 0 ? 36.0f : 72.0f;
    const int32_t width = in_range(facingNode) && facingNode == n.number ? 28 : 14;
    const Colour colour = NodeColour(n.flags);
    const tstd::Vec3D bottom = n.origin - tstd::Vec3D(0.0f, 0.0f, height / 2.0f);
    const tstd::Vec3D top = n.origin + tstd::Vec3D(0.0f, 0.0f, height / 2.0f);
    Colour kind{};
    if (!KindColour(n.flags, kind)) {
      Beam(editor, bottom, top, width + 1, colour, 250, 10, 0);
    } else {
      // The kind colour takes the top quarter: on a standing node the node colour runs from -36 to
      // +18 and the kind colour from +18 to +36.
      const tstd::Vec3D split = n.origin + tstd::Vec3D(0.0f, 0.0f, height / 4.0f);
      Beam(editor, bottom, split, width, colour, 250, 10, 0);
      Beam(editor, split, top, width, kind, 250, 10, 0);
    }
  }
  if (!in_range(nearest)) return;
  const Node& n = node(nearest);

  // Pointer lines to the cached and the faced node.
  if ((in_range(cachedNode) || in_range(facingNode)) &&
      (displayTime2 < 0.0f || displayTime2 > now || now - displayTime2 > kPointerPeriod)) {
    // Both lines share displayTime2 and are redrawn together. A negative stamp, or one ahead of
    // the clock, counts as due.
    if (in_range(cachedNode)) Beam(editor, here, node(cachedNode).origin, 10, {255, 255, 0}, 200, 5, 1);
    if (in_range(facingNode)) Beam(editor, here, node(facingNode).origin, 10, {255, 255, 255}, 200, 5, 1);
    displayTime2 = now;
  }

  // The details of the node the editor stands on.
  const float radius = std::fmin(std::fmax(n.radius, 56.0f), 90.0f);
  // Unlike displayTime2, displayTime holds the next due time. One lying more than a full period
  // ahead can't have been set on this clock, so it counts as due.
  const bool detailsDue = displayTime < 0.0f || displayTime < now || displayTime > now + kDetailPeriod;
  if (nearestSq >= radius * radius || !detailsDue) return;
  displayTime = now + kDetailPeriod;
  const bool crouch = (n.flags & Crouch) != 0;
  if ((n.flags & Camp) != 0) {
    // Camp angles are stored view angles, of which pitch and yaw are used. The line starts at eye
    // height but ends 500 units from the node's origin.
    const tstd::Vec3D eye = n.origin + tstd::Vec3D(0.0f, 0.0f, crouch ? 18.0f : 36.0f);
    for (const tstd::Vec3D& angles : {n.campStart, n.campEnd}) {
      const tstd::Vec3D direction = tstd::Vec3D(angles.x, angles.y, 0.0f).forward();
      Beam(editor, eye, n.origin + direction * 500.0f, 10, {255, 0, 0}, 200, 10, 0);
    }
  }
  for (const Link& link : n.links) {
    if (!in_range(link.index)) continue;
    // Jump links are pink whether or not there is a way back; of the rest, two-way links are
    // yellow and one-way links white.
    Colour c = (link.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0 ? Colour{255, 0, 128}
               : FindLink(link.index, nearest)                           ? Colour{255, 255, 0}
                                                                         : Colour{255, 255, 255};
    Beam(editor, n.origin, node(link.index).origin, 5, c, 200, 10, 0);
  }
  for (int32_t i = 0; i < node_count(); ++i) {
    // Links that only lead here aren't in this node's own slots, so all other nodes are searched
    // for them.
    if (i != nearest && FindLink(i, nearest) && !FindLink(nearest, i))
      Beam(editor, n.origin, node(i).origin, 5, {0, 192, 96}, 200, 10, 0);
  }
  const tstd::Vec3D centre = n.origin - tstd::Vec3D(0.0f, 0.0f, crouch ? 0.0f : 18.0f);
  const Colour ring{36, 36, 255};
  if (n.radius > 0.0f) {
    // Eight points 45 degrees apart, the diagonal ones at r divided by the root of 2: a radius of
    // 100 gives about 70.7. The modulo joins the last point to the first.
    const float r = n.radius, s = std::sqrt(r * r / 2.0f);
    const tstd::Vec3D points[8] = {{r, 0, 0},  {s, -s, 0}, {0, -r, 0}, {-s, -s, 0},
                                   {-r, 0, 0}, {-s, s, 0}, {0, r, 0},  {s, s, 0}};
    for (int k = 0; k < 8; ++k) Beam(editor, centre + points[k], centre + points[(k + 1) % 8], 5, ring, 200, 10, 0);
  } else {
    // Radius 0 is drawn as a cross whose arms end 8 units from the centre, 5.656854 being 8
    // divided by the root of 2.
    constexpr float c = 5.656854f;
    Beam(editor, centre + tstd::Vec3D(-c, c, 0), centre + tstd::Vec3D(c, -c, 0), 5, ring, 200, 10, 0);
    Beam(editor, centre + tstd::Vec3D(c, c, 0), centre + tstd::Vec3D(-c, -c, 0), 5, ring, 200, 10, 0);
  }
  Practice& practice = Practice::instance();
  int32_t danger[2] = {-1, -1};
  // Practice data is looked up by node index, and an edit can shift the indices, so it is neither
  // drawn nor printed while the graph is changed.
  if (!changed) {
    for (int32_t team = 0; team < 2; ++team) {
      danger[team] = practice.GetDangerNode(team, nearest, nearest);
      if (!in_range(danger[team])) {
        danger[team] = -1;
        continue;
      }
      Beam(editor, n.origin, node(danger[team]).origin, 15, team == 0 ? Colour{255, 0, 0} : Colour{0, 0, 255}, 200, 10,
           1);
    }
  }

  Panel(editor, 0.0f, 0.025f, 3, DescribeNode("Current", nearest).view());
  if (in_range(cachedNode)) Panel(editor, 0.28f, 0.16f, 4, DescribeNode("Cached", cachedNode).view());
  if (in_range(facingNode)) Panel(editor, 0.28f, 0.025f, 5, DescribeNode("Facing", facingNode).view());
  String bottom;
  if (!changed) {
    // Spares GetDamage an index of -1; a team without a danger node shows -1 / 0.
    auto damage = [&](int32_t team) {
      return danger[team] == -1 ? 0 : practice.GetDamage(team, nearest, danger[team]);
    };
    bottom.assignf("      Node practice data (index / damage):\n       CT: %d / %d\n       T:  %d / %d\n\n", danger[1],
                   damage(1), danger[0], damage(0));
  }
  bottom.append(MapLine().view());
  Panel(editor, 0.0f, 0.16f, 6, bottom.view());
}

}  // namespace bot

// Finding and stopping the game tree of the previous direct launch.
#include <thread>
#include <unordered_map>

#include "internal/app/launcher/internal.h"

namespace launcher {

// Works out which running processes belong to the earlier game and ends them. gameProcessIDs
// narrows the list to this user's processes that are recent enough, seeds a set with the root and
// every process of the same executable, and adds descendants by parent id. terminate takes the
// resulting ids, asks politely, and uses force on what is left after kStopWait.
std::vector<platform::Pid> gameProcessIDs(const std::vector<platform::ProcessInfo>& procs,
                                          const std::string& exeIdentity, platform::Pid root, int64_t rootTime,
                                          int64_t startMs) {
  const int64_t threshold = startMs - kRootTimeTolerance.count();
  std::vector<candidate> cands;
  // A rootTime of 0 means the creation time is unknown, so the id alone has to do.
  bool rootIsOurs = rootTime == 0;
  for (const platform::ProcessInfo& p : procs) {
    // Only this user's processes: a game is never started as anybody else.
    if (!p.ownUser || p.created == 0 || p.created < threshold) continue;
    cands.push_back({p.pid, p.ppid, p.created, !p.exe.empty() && !exeIdentity.empty() && p.exe == exeIdentity});
    if (p.pid == root && p.created == rootTime) rootIsOurs = true;
  }

  // Creation time by id of every process known to belong to the game.
  std::unordered_map<platform::Pid, int64_t> tree;
  if (rootIsOurs) tree[root] = rootTime;
  for (const candidate& c : cands)
    if (c.sameExe) tree.emplace(c.pid, c.created);
  // Repeats until a pass adds nothing, because a grandchild may be listed before its parent.
  for (bool grew = true; grew;) {
    grew = false;
    for (const candidate& c : cands) {
      if (tree.count(c.pid)) continue;
      const auto parent = tree.find(c.ppid);
      // A child cannot be older than its parent; an older process merely names an id that has
      // since been reused.
      if (parent != tree.end() && c.created >= parent->second) {
        tree.emplace(c.pid, c.created);
        grew = true;
      }
    }
  }

  std::vector<platform::Pid> out;
  for (const candidate& c : cands) {
    if (!tree.count(c.pid)) continue;
    // The root's id now belongs to another process.
    if (c.pid == root && rootTime > 0 && rootTime != c.created) continue;
    out.push_back(c.pid);
  }
  return out;
}

std::vector<platform::Pid> alivePIDs(const std::vector<platform::Pid>& ids) {
  std::vector<platform::Pid> out;
  for (platform::Pid id : ids)
    if (platform::ProcessAlive(id)) out.push_back(id);
  return out;
}

bool waitGone(const std::vector<platform::Pid>& ids, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (alivePIDs(ids).empty()) return true;
    // Checked after the processes, so even a zero limit looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStopPoll);
  }
}

i18n::Error terminate(const std::vector<platform::Pid>& ids, const std::string& exe) {
  if (ids.empty()) return nullptr;
  for (platform::Pid id : ids) platform::EndProcessTree(id, false);
  if (waitGone(ids, kStopWait)) return nullptr;

  const std::vector<platform::Pid> left = alivePIDs(ids);
  for (platform::Pid id : left) {
    // A failed request does not matter if the process has ended meanwhile.
    if (i18n::Error err = platform::EndProcessTree(id, true); err && platform::ProcessAlive(id))
      return i18n::Errorf("info_failed_force_kill_linux", exe, err);
  }
  if (waitGone(left, kStopWait)) return nullptr;
  return i18n::Errorf("info_failed_force_kill_linux", exe, i18n::KeyError("err_process_exit_timeout"));
}

}  // namespace launcher

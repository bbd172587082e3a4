#include "facts/stairs.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kolvard {

namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

bool inSectors(const MapGeometry& map, std::int64_t s) {
  return s >= 0 && static_cast<std::uint64_t>(s) < map.sectors.size();
}

// Where a sector stands in the chains of one tag: its first step and its
// place from there (0 for the first step itself).
struct Place {
  std::int64_t root = 0;
  std::size_t depth = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

struct TagChains {
  using Chains = std::vector<std::vector<std::int64_t>>;
  std::shared_ptr<Chains> chains = std::make_shared<Chains>();
  std::string problem;  // non-empty: the chains are ambiguous
  std::map<std::int64_t, Place> places;
};

std::vector<std::int64_t> taggedSectors(const MapGeometry& map, std::int16_t tag) {
  std::vector<std::int64_t> out;
  for (std::size_t s = 0; s < map.sectors.size(); ++s)
    if (map.sectors[s].tag == tag) out.push_back(static_cast<std::int64_t>(s));
  return out;
}

// Hexen queues every tagged sector before it raises the first step, in a
// ring of 32 entries that holds 31, and stops the game past that ("BuildStairs:
// Too many branches located", choco src/hexen/p_floor.c QueueStairSector).
constexpr std::size_t kHexenStairQueue = 31;

TagChains hereticChains(const MapGeometry& map, std::int16_t tag) {
  TagChains out;
  const std::vector<std::int64_t> starts = taggedSectors(map, tag);
  if (starts.size() > kHexenStairQueue) {
    out.problem = "tag " + std::to_string(tag) + " names " + std::to_string(starts.size()) +
                  " sectors: Hexen's stair builder stops the game past " + std::to_string(kHexenStairQueue);
    return out;
  }
  // Heretic's search for the next tagged sector goes on after the last step
  // of the chain it built (secnum = newsecnum): a tagged sector at or below
  // that number never builds in Heretic, where Hexen builds every one.
  std::int64_t resume = -1;
  for (std::int64_t start : starts) {
    if (start <= resume && !out.places.count(start)) {
      out.problem = "Heretic's search never reaches " + sectorName(start) + ": it goes on after " +
                    sectorName(resume) + ", the last step of the stairs before; Hexen would build it";
      return out;
    }
    if (out.places.count(start)) {
      out.problem = sectorName(start) + " is a first step and a step of the stairs from " +
                    sectorName(out.places[start].root);
      return out;
    }
    std::vector<std::int64_t> chain{start};
    out.places[start] = {start, 0};
    const LumpName flat = map.sectors[at(start)].floorFlat;
    for (std::int64_t current = start;;) {
      // The back sectors Heretic could take as the next step, in line order.
      std::vector<std::int64_t> next;
      for (std::int64_t i : linesFacing(map, current)) {
        const HereticLinedef& l = map.linedefs[at(i)];
        if (!(static_cast<std::uint16_t>(l.flags) & kLineTwoSided) || frontSector(map, l) != current) continue;
        const std::int64_t back = backSector(map, l);
        if (!inSectors(map, back) || map.sectors[at(back)].floorFlat != flat) continue;
        if (std::find(next.begin(), next.end(), back) == next.end()) next.push_back(back);
      }
      if (next.empty()) break;
      if (next.size() > 1) {
        out.problem = sectorName(current) + " has two next steps: " + sectorName(next[0]) + " and " +
                      sectorName(next[1]);
        return out;
      }
      const std::int64_t step = next[0];
      // Back into its own chain: Heretic finds that step moving and stops.
      // (Every step placed from this start is of this chain.)
      if (const auto placed = out.places.find(step); placed != out.places.end() && placed->second.root == start) break;
      if (out.places.count(step) || map.sectors[at(step)].tag == tag) {
        out.problem = sectorName(step) + " is a step of the stairs from " + sectorName(start) +
                      (out.places.count(step) ? " and from " + sectorName(out.places[step].root)
                                              : " and a first step itself");
        return out;
      }
      out.places[step] = {start, chain.size()};
      chain.push_back(step);
      current = step;
    }
    resume = std::max(resume, chain.back());
    out.chains->push_back(std::move(chain));
  }
  return out;
}

// Which sectors Hexen's builder raises for the tag, and where each stands,
// given every sector's special as the finished map has it.
std::map<std::int64_t, Place> hexenReach(const MapGeometry& map, std::int16_t tag, const std::vector<std::int16_t>& specials,
                                          std::span<const LumpName> floors) {
  std::map<std::int64_t, Place> out;
  const std::vector<std::int64_t> starts = taggedSectors(map, tag);
  if (starts.empty()) return out;
  // One flat for the whole build: the last tagged sector's.
  const LumpName flat = floors[at(starts.back())];
  struct Queued {
    std::int64_t sector;
    int type;
    Place place;
  };
  std::deque<Queued> queue;
  std::set<std::int64_t> seen;
  for (std::int64_t s : starts) queue.push_back({s, 0, {s, 0}});
  while (!queue.empty()) {
    const Queued q = queue.front();
    queue.pop_front();
    out[q.sector] = q.place;
    for (std::int64_t i : linesFacing(map, q.sector)) {
      const HereticLinedef& l = map.linedefs[at(i)];
      if (!(static_cast<std::uint16_t>(l.flags) & kLineTwoSided)) continue;
      for (std::int64_t t : {frontSector(map, l), backSector(map, l)}) {
        if (!inSectors(map, t)) continue;
        // The tagged sectors lose their special when the build starts.
        const bool start = map.sectors[at(t)].tag == tag;
        const std::int16_t special = start ? std::int16_t{0} : specials[at(t)];
        if (special != 26 + q.type || floors[at(t)] != flat || seen.count(t)) continue;
        seen.insert(t);
        queue.push_back({t, q.type ^ 1, {q.place.root, q.place.depth + 1}});
      }
    }
  }
  return out;
}

std::string firstDifference(const std::map<std::int64_t, Place>& heretic, const std::map<std::int64_t, Place>& hexen) {
  for (const auto& [sector, place] : hexen) {
    const auto h = heretic.find(sector);
    if (h == heretic.end()) return "Hexen's stair builder would also raise " + sectorName(sector);
    if (!(h->second == place)) return "Hexen's stair builder would raise " + sectorName(sector) + " at another step";
  }
  for (const auto& [sector, place] : heretic)
    if (!hexen.count(sector)) return "Hexen's stair builder would not reach " + sectorName(sector);
  return "";
}

}  // namespace

std::uint8_t stairStepHeight(std::int16_t s) { return s == 106 || s == 107 ? 16 : 8; }

StairPlan planStairs(const MapGeometry& map, std::span<const LumpName> hexenFloors) {
  std::vector<LumpName> floors(map.sectors.size());
  for (std::size_t s = 0; s < floors.size(); ++s)
    floors[s] = s < hexenFloors.size() ? hexenFloors[s] : map.sectors[s].floorFlat;

  // Heretic's chains, once per tag.
  std::map<std::int16_t, TagChains> byTag;
  StairPlan plan;
  for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
    const HereticLinedef& l = map.linedefs[i];
    if (!isStairSpecial(l.special)) continue;
    StairLine line;
    line.line = static_cast<std::int64_t>(i);
    line.hereticSpecial = l.special;
    line.tag = l.tag;
    line.facts.kind = FixKind::stairs;
    if (l.tag <= 0 || l.tag > 255) {
      line.facts.reason = l.tag == 0 ? "tag 0 names every untagged sector"
                                     : "tag " + std::to_string(l.tag) + " does not fit Hexen's byte argument";
    } else if (!byTag.count(l.tag)) {
      byTag[l.tag] = hereticChains(map, l.tag);
    }
    plan.lines.push_back(std::move(line));
  }

  // A sector in the stairs of two tags would be raised by whichever fires
  // first; a step whose own special Hexen keeps would lose it to the mark.
  std::map<std::int64_t, std::int16_t> owner;
  for (auto& [tag, chains] : byTag) {
    if (!chains.problem.empty()) continue;
    for (const auto& [sector, place] : chains.places) {
      const auto o = owner.find(sector);
      if (o != owner.end() && o->second != tag) {
        const std::string problem = sectorName(sector) + " is a step of the stairs tagged " +
                                    std::to_string(o->second) + " and " + std::to_string(tag);
        chains.problem = problem;
        if (byTag[o->second].problem.empty()) byTag[o->second].problem = problem;
        continue;
      }
      owner[sector] = tag;
      const SectorFacts kept = sectorFacts(map.sectors[at(sector)].special);
      if (place.depth > 0 && kept.hexenSpecial && chains.problem.empty())
        chains.problem = "step " + sectorName(sector) + " keeps its own " + kept.hexen;
    }
  }

  // Mark the steps, then let Hexen's builder run over the marked map; a tag
  // whose stairs Hexen would build differently loses its marks. One pass in
  // tag order does it: the builder of a tag that matched went through its own
  // steps only, and losing other tags' marks cannot change that walk.
  std::vector<std::int16_t> specials(map.sectors.size(), 0);
  for (const auto& [tag, chains] : byTag) {
    if (!chains.problem.empty()) continue;
    for (const auto& [sector, place] : chains.places)
      if (place.depth > 0) specials[at(sector)] = place.depth % 2 == 1 ? 26 : 27;
  }
  for (auto& [tag, chains] : byTag) {
    if (!chains.problem.empty()) continue;
    const std::string difference = firstDifference(chains.places, hexenReach(map, tag, specials, floors));
    if (difference.empty()) continue;
    chains.problem = difference;
    for (const auto& [sector, place] : chains.places)
      if (place.depth > 0) specials[at(sector)] = 0;
  }

  std::set<std::int64_t> marked;
  for (StairLine& line : plan.lines) {
    if (!line.facts.reason.empty()) continue;
    const TagChains& chains = byTag[line.tag];
    if (!chains.problem.empty()) {
      line.facts.reason = chains.problem;
      continue;
    }
    line.chains = chains.chains;
    const bool walkOver = line.hereticSpecial == 8 || line.hereticSpecial == 106;
    LineFix fix;
    fix.special = kStairsBuildUp;
    fix.args = {static_cast<std::uint8_t>(line.tag), kStairSpeed, stairStepHeight(line.hereticSpecial), 0, 0};
    fix.clearFlags = kLineActionBits;
    fix.setFlags = walkOver ? kActivationCross : kActivationUse;
    fix.text = "special 27 Stairs_BuildUp(" + std::to_string(fix.args[0]) + ", " + std::to_string(fix.args[1]) + ", " +
               std::to_string(fix.args[2]) + ", 0, 0)";
    fix.activation = walkOver ? "cross" : "use";
    line.facts.fix = fix;
    for (const auto& chain : *chains.chains) {
      const SectorFacts first = sectorFacts(map.sectors[at(chain[0])].special);
      if (first.hexenSpecial)
        line.facts.notes.push_back("Hexen clears the " + first.heretic + " of " + sectorName(chain[0]) +
                                   " when the stairs start");
    }
    for (const auto& [sector, place] : chains.places)
      if (place.depth > 0 && marked.insert(sector).second)
        plan.steps.push_back({sector, static_cast<std::int16_t>(place.depth % 2 == 1 ? 26 : 27)});
  }
  std::sort(plan.steps.begin(), plan.steps.end(),
            [](const StairStep& a, const StairStep& b) { return a.sector < b.sector; });
  return plan;
}

}  // namespace kolvard

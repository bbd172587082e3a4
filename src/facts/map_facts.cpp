/*
 * Collects what one map's conversion leaves different from Heretic, then tells which of it a
 * finished map still lacks. mapFacts plans the stairs first, walks lines, sectors and things once
 * each, and lays the script plan over the sector findings in a forward merge that relies on sector
 * order. standingFacts takes that result, compares each fix with the finished records and copies
 * only the findings not carried. Script fixes count there only after finishedBehavior has rebuilt
 * the expected lump and it matches the finished one byte for byte.
 */
#include "facts/map_facts.h"

#include <algorithm>
#include <map>

#include "convert/script.h"
#include "convert/things.h"
#include "facts/line_actions.h"

namespace kolvard {

// The caller must set input.heretic, which is dereferenced at once; locks may stay null.
MapFacts mapFacts(const MapFactsInput& input) {
  MapFacts out;
  const MapGeometry& map = *input.heretic;
  out.stairs = planStairs(map, input.hexenFloors);

  std::size_t stair = 0;
  bool keyDoors = false;
  const SpecialContext specials(map, input.things, input.convertedThings);
  std::map<LimitKind, std::vector<std::int64_t>> limits;
  for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
    const HereticLinedef& l = map.linedefs[i];
    const auto kind = lineFixKind(l.special);
    if (!kind) continue;
    LineFinding finding{static_cast<std::int64_t>(i), l.special, {}};
    switch (*kind) {
      case FixKind::exit: finding.facts = exitFacts(l, input.marker, input.markers); break;
      case FixKind::scroller: finding.facts = scrollerFacts(l.special); break;
      // The plan's lines are taken by position, not by line number: the first stairs line met here
      // gets lines[0], the next lines[1]. planStairs must therefore list the same lines as
      // lineFixKind calls stairs, in line order.
      case FixKind::stairs: finding.facts = out.stairs.lines[stair++].facts; break;
      default: {
        keyDoors = keyDoors || *kind == FixKind::keyDoor;
        SpecialFacts special = lineSpecialFacts(static_cast<std::int64_t>(i), specials, input.locks);
        // Limits are recorded before the two continues below, so a line that gets no finding is
        // still listed under its limits.
        for (LimitKind limit : special.limits) limits[limit].push_back(static_cast<std::int64_t>(i));
        finding.facts = std::move(special.facts);
        // What no Hexen record can do is listed by kind alone.
        if (!finding.facts.fix && std::find(special.limits.begin(), special.limits.end(), LimitKind::reopeningDoor) !=
                                      special.limits.end())
          continue;
        // A line kolvard already converted so needs nothing (a teleport
        // aimed at its landing, a crusher stop).
        if (finding.facts.fix && *kind != FixKind::keyDoor && i < input.converted.size()) {
          const HexenLinedef& c = input.converted[i];
          // The flags pass when applying the fix would change nothing, so bits the fix leaves
          // alone may differ.
          if (c.special == finding.facts.fix->special && c.args == finding.facts.fix->args &&
              fixedFlags(*finding.facts.fix, c.flags) == c.flags)
            continue;
        }
        break;
      }
    }
    out.lines.push_back(std::move(finding));
  }
  // The map is ordered by LimitKind, so the limits come out in enum order, each with ascending
  // lines.
  for (auto& [kind, lines] : limits) out.limits.push_back({kind, std::move(lines)});
  if (keyDoors && input.locks) out.notes = keyLockClashes(*input.locks);

  // One cursor serves the whole loop, so the steps must ascend by sector without repeats: a step
  // behind s would never match and would hold back all later ones.
  auto step = out.stairs.steps.begin();
  for (std::size_t s = 0; s < map.sectors.size(); ++s) {
    const std::int16_t special = map.sectors[s].special;
    const auto sector = static_cast<std::int64_t>(s);
    const SectorFacts facts = sectorFacts(special);
    if (special != 0)
      out.sectors.push_back({sector, special, FixKind::sectorSpecial, facts.hexenSpecial, facts.heretic, facts.hexen,
                             facts.reason, facts.notes, ""});
    // This comes after the sector's own special, so a sector with both gets two findings in a row,
    // sectorSpecial first.
    if (step != out.stairs.steps.end() && step->sector == sector) {
      out.sectors.push_back({sector, special, FixKind::stairStep, step->hexenSpecial, facts.heretic,
                             hexenSectorSpecialText(step->hexenSpecial), "", {}, ""});
      ++step;
    }
  }

  ScriptInput scripts;
  scripts.map = hereticMapOf(input.marker);
  scripts.heretic = &map;
  scripts.hexenTags = input.hexenTags;
  scripts.hexenLines = input.converted;
  scripts.things = input.things;
  scripts.hexenThings = input.convertedThings;
  out.scripts = planScripts(scripts);
  // Both lists are in sector order, one special finding a sector.
  auto finding = out.sectors.begin();
  for (const SectorScript& ss : out.scripts.sectors) {
    // For a script on sector 5 and findings 3 special, 3 step, 5 special, the first two are
    // skipped and the third is kept. The cursor never moves back.
    while (finding != out.sectors.end() &&
           (finding->sector < ss.sector || (finding->sector == ss.sector && finding->kind != FixKind::sectorSpecial)))
      ++finding;
    if (finding == out.sectors.end()) break;
    if (SectorFinding& f = *finding; f.sector == ss.sector) {
      // Special 4's damage and current stay listed; its strobe is started.
      if (ss.hereticSpecial == 4) {
        if (ss.reason.empty()) f.notes.push_back("its strobe is started by script");
      } else if (ss.reason.empty()) {
        // Clearing the reason turns the finding into a fixed one. Where there are no calls, the
        // notes from sectorFacts stay.
        f.script = ss.text;
        f.reason.clear();
        if (!ss.calls.empty()) f.notes = scriptNotes(ss.hereticSpecial);
      } else {
        f.reason = "no script: " + ss.reason;
      }
    }
  }

  for (std::size_t t = 0; t < input.things.size(); ++t) {
    const HereticThing& thing = input.things[t];
    const ThingFacts facts = thingFacts(thing);
    // The choice is made for each thing, so a converted span that is too short falls back to the
    // source only for the things past its end.
    const std::int16_t from =
        t < input.convertedThings.size() ? input.convertedThings[t].options : convertThingFlags(thing.options);
    const std::int16_t to = fixedOptions(facts, from);
    if (to != from) out.things.push_back({static_cast<std::int64_t>(t), thing.type, facts, from, to});
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> finishedBehavior(const ScriptPlan& plan,
                                                         std::span<const std::uint8_t> converted) {
  if (!plan.any()) return std::nullopt;
  return addScripts(converted, planAcsScripts(plan));
}

MapFacts standingFacts(const MapFacts& facts, std::span<const HexenLinedef> finishedLines,
                       std::span<const Sector> finishedSectors, std::span<const HexenThing> finishedThings,
                       std::span<const std::uint8_t> finishedBehaviorLump) {
  auto in = [](auto span, std::int64_t i) { return i >= 0 && static_cast<std::uint64_t>(i) < span.size(); };
  MapFacts out;
  out.stairs = facts.stairs;
  out.notes = facts.notes;
  out.limits = facts.limits;
  out.scripts = facts.scripts;
  // kolvard's BEHAVIOR is the same for every map.
  const auto behavior = finishedBehavior(facts.scripts, scriptImage());
  // Lengths are compared too, so a lump with extra bytes at the end does not match. A plan without
  // scripts gives no lump and leaves this false, which sectors with nothing to start get past in
  // scriptCarried.
  const bool scriptsCarried = behavior && std::equal(behavior->begin(), behavior->end(), finishedBehaviorLump.begin(),
                                                     finishedBehaviorLump.end());
  out.bossFixed = scriptsCarried && bossCarried(facts.scripts, finishedSectors, finishedThings);
  std::map<std::int64_t, const SectorScript*> scriptOf;
  for (const SectorScript& ss : facts.scripts.sectors) scriptOf[ss.sector] = &ss;
  // A special 4 sector never passes here, because mapFacts leaves its script text empty.
  auto scriptCarried = [&](const SectorFinding& f) {
    if (f.script.empty()) return false;
    const auto it = scriptOf.find(f.sector);
    return it != scriptOf.end() && (it->second->calls.empty() || scriptsCarried) &&
           sectorCarried(*it->second, finishedSectors);
  };
  for (const LineFinding& f : facts.lines) {
    bool carried = false;
    if (f.facts.fix && in(finishedLines, f.line)) {
      const HexenLinedef& l = finishedLines[static_cast<std::size_t>(f.line)];
      carried = l.special == f.facts.fix->special && l.args == f.facts.fix->args &&
                fixedFlags(*f.facts.fix, l.flags) == l.flags;
    }
    if (!carried) out.lines.push_back(f);
  }
  for (const SectorFinding& f : facts.sectors) {
    // A sector has one special, so where its own finding and its stair step want different ones,
    // at most one is carried by this comparison.
    const bool carried = (f.hexenSpecial && in(finishedSectors, f.sector) &&
                          finishedSectors[static_cast<std::size_t>(f.sector)].special == *f.hexenSpecial) ||
                         scriptCarried(f);
    if (!carried) out.sectors.push_back(f);
  }
  for (const ThingFinding& f : facts.things) {
    // The options must match exactly, unlike a line's flags: a later edit of any other option bit
    // makes the finding stand again.
    const bool carried = in(finishedThings, f.thing) && finishedThings[static_cast<std::size_t>(f.thing)].options == f.to;
    if (!carried) out.things.push_back(f);
  }
  return out;
}

}  // namespace kolvard

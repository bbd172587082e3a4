#include "facts/map_facts.h"

#include <algorithm>

#include "convert/things.h"

namespace kolvard {

MapFacts mapFacts(const MapFactsInput& input) {
  MapFacts out;
  const MapGeometry& map = *input.heretic;
  out.stairs = planStairs(map, input.hexenFloors);

  std::size_t stair = 0;
  bool keyDoors = false;
  for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
    const HereticLinedef& l = map.linedefs[i];
    const auto kind = lineFixKind(l.special);
    if (!kind) continue;
    LineFinding finding{static_cast<std::int64_t>(i), l.special, {}};
    switch (*kind) {
      case FixKind::exit: finding.facts = exitFacts(l, input.marker, input.markers); break;
      case FixKind::keyDoor:
        keyDoors = true;
        if (i < input.converted.size() && input.locks) {
          finding.facts = keyDoorFacts(l.special, kolvardDoor(input.converted[i]), *input.locks);
        } else {
          finding.facts.kind = FixKind::keyDoor;
          finding.facts.reason = "the converted line is missing";
        }
        break;
      case FixKind::scroller: finding.facts = scrollerFacts(l.special); break;
      case FixKind::stairs: finding.facts = out.stairs.lines[stair++].facts; break;
      default: break;
    }
    out.lines.push_back(std::move(finding));
  }
  if (keyDoors && input.locks) out.notes = keyLockClashes(*input.locks);

  auto step = out.stairs.steps.begin();
  for (std::size_t s = 0; s < map.sectors.size(); ++s) {
    const std::int16_t special = map.sectors[s].special;
    const auto sector = static_cast<std::int64_t>(s);
    const SectorFacts facts = sectorFacts(special);
    if (special != 0)
      out.sectors.push_back({sector, special, FixKind::sectorSpecial, facts.hexenSpecial, facts.heretic, facts.hexen,
                             facts.reason, facts.notes});
    if (step != out.stairs.steps.end() && step->sector == sector) {
      out.sectors.push_back({sector, special, FixKind::stairStep, step->hexenSpecial, facts.heretic,
                             hexenSectorSpecialText(step->hexenSpecial), "", {}});
      ++step;
    }
  }

  for (std::size_t t = 0; t < input.things.size(); ++t) {
    const HereticThing& thing = input.things[t];
    const ThingFacts facts = thingFacts(thing);
    const std::int16_t from =
        t < input.convertedThings.size() ? input.convertedThings[t].options : convertThingFlags(thing.options);
    const std::int16_t to = fixedOptions(facts, from);
    if (to != from) out.things.push_back({static_cast<std::int64_t>(t), thing.type, facts, from, to});
  }
  return out;
}

}  // namespace kolvard

// The page's style sheet and script, written into every page as they are.
#pragma once

namespace kolvard {

// Kind colours follow as ".k-<key>{color:...}"; every mark and swatch draws
// in currentColor.
inline constexpr const char* kPageStyle = R"css(section.map{content-visibility:auto;contain-intrinsic-size:auto 1000px}
body{font:14px/1.4 system-ui,sans-serif;margin:0 1.5em 3em;color:#1d1d1d;background:#fff}
h1{font-size:1.5em;margin:.6em 0 .4em}
h2{font-size:1.25em;margin:1.2em 0 .4em}
h3{font-size:1em;margin:0 0 .4em}
table{border-collapse:collapse}
th,td{padding:.2em .6em;text-align:left;border-bottom:1px solid #ddd;vertical-align:top}
#maps td:nth-child(n+3){text-align:right}
#maps tfoot td{font-weight:bold}
code{font-family:ui-monospace,monospace}
.fix{color:#1f5a1f}
.fix::before{content:"fix: ";font-weight:bold}
.n,.to{color:#666;font-weight:normal}
.by,.note{color:#444;font-size:.92em}
.up{font-size:.6em;font-weight:normal;margin-left:1em}
.idx{color:#444;font-size:.9em}
.sw{display:inline-block;width:16px;height:10px;margin-right:5px;vertical-align:middle;box-sizing:border-box}
.sw.L{height:0;border-top:3px solid currentColor}
.sw.A{background:currentColor;border:1px solid currentColor;opacity:.5}
.sw.P{width:10px;border-radius:50%;background:currentColor}
.sw.one{border-top:2px solid #1a1a1a}
.sw.two{border-top:2px solid #a8a8a8}
.legend{list-style:none;padding:0;margin:.4em 0;display:flex;flex-wrap:wrap;gap:.2em 1.2em}
.row{display:flex;gap:1em;align-items:flex-start}
.planbox{flex:3 1 0;min-width:0}
.side{flex:2 1 0;min-width:0;max-height:84vh;overflow:auto}
svg.plan{display:block;width:100%;height:min(76vh,62vw);background:#fbfaf5;border:1px solid #ccc;touch-action:none;cursor:grab}
.plan path{fill:none;vector-effect:non-scaling-stroke}
.plan .one,.plan .two{pointer-events:none;shape-rendering:crispEdges;stroke-width:1px}
.plan .one{stroke:#1a1a1a}
.plan .two{stroke:#a8a8a8}
.marks path{stroke:currentColor;cursor:pointer;stroke-linecap:round;stroke-linejoin:round}
.marks .L{stroke-width:3px}
.marks .A{fill:currentColor;fill-opacity:.25;fill-rule:evenodd;stroke-width:1.5px}
.marks .P{stroke-width:8px}
.marks .hi.L{stroke-width:7px}
.marks .hi.A{fill-opacity:.6;stroke-width:3px}
.marks .hi.P{stroke-width:16px}
.info{min-height:3em;padding:.4em .6em;background:#f4f4ef;border:1px solid #ccc;border-top:0}
.findings{padding-left:1.8em;margin:0}
.finding{margin-bottom:.5em}
.places{padding-left:.4em;list-style:none;margin:.2em 0}
li.hi{background:#fff0a0}
summary{cursor:pointer;color:#444}
.legend .tg{cursor:pointer;user-select:none}
.legend .off{opacity:.45}
.marks .G{visibility:hidden;pointer-events:none;stroke-width:2px}
.gr{display:inline-block;font-size:.78em;line-height:1.3;padding:0 .35em;margin-right:.4em;border-radius:3px;color:#fff;background:#767676}
.g-stops .gr{background:#b3001b}
.g-differs .gr{background:#8a5300}
.showall{margin:.6em 0}
body:not(.all) .finding.cos{display:none}
body:not(.all) .finding.fx>.places,body:not(.all) .finding.fx>details,body:not(.all) .finding.fx>.idx{display:none}
body:not(.all) .finding.fx .head>.fix,body:not(.all) .finding.fx .head>.note{display:none}
body:not(.all) .plan .marks .q{display:none}
body:not(.all) .plan .marks .q.hi{display:inline}
body.all .waiting{display:none}
.waiting{color:#444;font-size:.9em;margin:0 0 .4em}
)css";

// After the kind rules: a highlighted mark shows even when its kind is hidden.
inline constexpr const char* kPageStyleLast = R"css(.plan .marks path.hi{visibility:visible}
)css";

// Hover or click on a mark or a list entry highlights both and shows the
// entry in the map's info box; clicking an entry zooms the plan to its mark.
// Wheel zooms, drag moves, double click shows the whole map again.
inline constexpr const char* kPageScript = R"js((function () {
  'use strict';
  var shown = null, pinned = null, dragged = false;
  // Show everything: cosmetic findings and what kolvard-finish fixes; the
  // fragment #all opens the page so.
  var all = document.getElementById('all');
  function showAll() { document.body.classList.toggle('all', all.checked); }
  if (all) {
    if (location.hash === '#all') all.checked = true;
    all.addEventListener('change', showAll);
    showAll();
  }
  function pair(id) { return [document.getElementById('m' + id), document.getElementById('f' + id)]; }
  function mark(id, on) { pair(id).forEach(function (e) { if (e) e.classList.toggle('hi', on); }); }
  function describe(id) {
    var entry = document.getElementById('f' + id), box = document.getElementById('info' + id.split('-')[0]);
    if (!entry || !box) return;
    var finding = entry.closest('.finding');
    box.replaceChildren(finding.querySelector('.head').cloneNode(true));
    if (entry !== finding) {
      var place = document.createElement('div');
      place.className = 'place';
      entry.childNodes.forEach(function (n) { place.appendChild(n.cloneNode(true)); });
      box.appendChild(place);
    }
  }
  function show(id) {
    if (id === shown) return;
    if (shown !== null) mark(shown, false);
    shown = id;
    if (id !== null) { mark(id, true); describe(id); }
  }
  function idAt(target) {
    if (!target || !target.closest) return null;
    var m = target.closest('g.marks > path');
    if (m) return m.id.slice(1);
    var entry = target.closest('.side li[id]');
    return entry ? entry.id.slice(1) : null;
  }
  function viewOf(svg) { var b = svg.viewBox.baseVal; return [b.x, b.y, b.width, b.height]; }
  function setView(svg, v) { svg.setAttribute('viewBox', v.map(Math.round).join(' ')); }
  function zoomTo(id) {
    var m = document.getElementById('m' + id);
    if (!m) return;
    var svg = m.ownerSVGElement, home = svg.dataset.home.split(' ').map(Number), b = m.getBBox();
    var w = Math.max(b.width * 3, home[2] / 6), h = Math.max(b.height * 3, home[3] / 6);
    setView(svg, [b.x + b.width / 2 - w / 2, b.y + b.height / 2 - h / 2, w, h]);
    svg.scrollIntoView({block: 'nearest'});
  }
  document.addEventListener('mouseover', function (e) { var id = idAt(e.target); if (id !== null) show(id); });
  document.addEventListener('mouseout', function (e) { if (idAt(e.target) !== null) show(pinned); });
  document.addEventListener('click', function (e) {
    if (dragged) { dragged = false; return; }
    var id = idAt(e.target);
    if (id === null) return;
    e.preventDefault();
    pinned = id;
    show(id);
    if (e.target.closest('svg')) {
      var entry = document.getElementById('f' + id), fold = entry && entry.closest('details');
      if (fold) fold.open = true;
      if (entry) entry.scrollIntoView({block: 'nearest'});
    } else {
      zoomTo(id);
    }
  });
  document.querySelectorAll('.legend .tg').forEach(function (item) {
    item.addEventListener('click', function () {
      var svg = item.closest('section').querySelector('svg.plan'), kind = item.dataset.kind;
      var off = item.classList.toggle('off');
      var grouped = svg.querySelector('.k-' + kind + '.G') !== null;
      svg.classList.toggle((grouped ? 'on-' : 'off-') + kind, grouped ? !off : off);
    });
  });
  document.querySelectorAll('svg.plan').forEach(function (svg) {
    var drag = null;
    svg.dataset.home = svg.getAttribute('viewBox');
    svg.addEventListener('wheel', function (e) {
      e.preventDefault();
      var v = viewOf(svg), k = e.deltaY > 0 ? 1.25 : 0.8;
      if (k < 1 && v[2] < 128) return;
      var p = svg.createSVGPoint();
      p.x = e.clientX;
      p.y = e.clientY;
      p = p.matrixTransform(svg.getScreenCTM().inverse());
      setView(svg, [p.x - (p.x - v[0]) * k, p.y - (p.y - v[1]) * k, v[2] * k, v[3] * k]);
    }, {passive: false});
    svg.addEventListener('pointerdown', function (e) {
      drag = {x: e.clientX, y: e.clientY, v: viewOf(svg), moved: false};
      dragged = false;
    });
    svg.addEventListener('pointermove', function (e) {
      if (!drag || !(e.buttons & 1)) return;
      var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
      if (!drag.moved) return;
      var s = Math.max(drag.v[2] / svg.clientWidth, drag.v[3] / svg.clientHeight);
      setView(svg, [drag.v[0] - dx * s, drag.v[1] - dy * s, drag.v[2], drag.v[3]]);
    });
    svg.addEventListener('pointerup', function () { dragged = drag !== null && drag.moved; drag = null; });
    svg.addEventListener('dblclick', function () { svg.setAttribute('viewBox', svg.dataset.home); });
  });
})();
)js";

}  // namespace kolvard

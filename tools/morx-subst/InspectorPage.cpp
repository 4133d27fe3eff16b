/*
 * Builds one HTML page that carries its own style, script and data and loads nothing else. Three
 * fixed strings form the frame: the font's source goes between the first two as the title, and one
 * block of JSON between the last two. The C++ side only joins strings. It writes the glyphs of one
 * or two sides and pastes in the report of each run, and the script in the page parses that block
 * and makes the rows in the browser. The key names and the order of the values in a glyph's array
 * are thus a contract between the two halves, which no compiler checks.
 */
#include "tools/morx-subst/InspectorPage.h"

#include "tools/morx-subst/TextReport.h"

namespace zembri_48 {

// Declared by hand, so the signature must stay the same as that of the definition or the link
// fails. The code below puts no quotation marks around its results, so they have to come with
// them.
std::string jsonString(const std::string &text); // JsonReport.cpp

namespace {

// The page around its data. The script draws every row from the data
// block: the glyphs as <symbol>s used by each cell, the rows filled as
// they scroll into view (all at once with ?eager in the address, for
// tests), a state machine's steps made when its fold is first opened.
const char *const kPageHead = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>morx-subst: )page";

// Starts inside the title element, which it closes, and ends just after the opening tag of the
// data block, so nothing may come between it and the JSON. The script finds the elements by the
// ids glyph-defs, page, status and inspector-data, so a change to one of these must be made in
// both strings. It forms a cell's class as "m-" plus the mark found in the data, so a new kind of
// mark needs a rule here to get a colour. The height of a drawn glyph comes from --cell alone,
// 64px or 40px on narrow screens.
const char *const kPageStyle = R"page(</title>
<style>
:root { --cell: 64px; font-family: system-ui, sans-serif; color: #1b1b1b; background: #fafafa; }
body { margin: 0 auto; padding: 1rem; max-width: 1600px; }
h1 { font-size: 1.2rem; margin: 0 0 .5rem; }
h2 { font-size: 1rem; margin: 1.5rem 0 .5rem; }
.meta, .note { color: #555; font-size: .85rem; }
.text { font-size: 1.1rem; padding: .3rem .5rem; background: #fff; border: 1px solid #ddd; white-space: pre-wrap; }
.row { background: #fff; border: 1px solid #ddd; border-radius: 4px; margin: .5rem 0; padding: .4rem; }
.row header { font-size: .85rem; margin-bottom: .3rem; }
.row header b { font-weight: 600; }
.glyphs { display: flex; flex-wrap: wrap; gap: 2px; min-height: calc(var(--cell) + 1rem); content-visibility: auto; }
.g { display: flex; flex-direction: column; align-items: center; border: 1px solid #e4e4e4; border-radius: 3px; padding: 1px; min-width: 14px; }
.g:focus { outline: 2px solid #2a6fdb; }
.g svg { height: var(--cell); display: block; }
.g svg use { fill: #111; }
.g span { font-size: .65rem; line-height: 1.4; color: #666; max-width: 8em; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.g .box { height: var(--cell); width: calc(var(--cell) / 2); border: 1px dashed #aaa; }
.m-substituted { background: #e3f0ff; border-color: #7aa7e8; }
.m-formed { background: #e6f6e6; border-color: #6dbb6d; }
.m-deleted { background: #fde8e8; border-color: #e08a8a; }
.m-deleted .box { border-color: #e08a8a; background: repeating-linear-gradient(45deg, transparent 0 6px, #f3b9b9 6px 8px); }
.m-inserted { background: #fff4d6; border-color: #e0b84a; }
.m-moved { background: #f1e6fb; border-color: #a77ad6; }
.m-differs { background: #ffe0c2; border-color: #e07a1f; border-width: 2px; }
.sides { display: grid; grid-template-columns: 1fr 1fr; gap: .8rem; }
.sides > div { min-width: 0; }
.sides h3 { font-size: .9rem; margin: .3rem 0; }
@media (max-width: 900px) { .sides { grid-template-columns: 1fr; } }
.legend span { display: inline-block; padding: 0 .4rem; margin-right: .3rem; border: 1px solid; border-radius: 3px; font-size: .8rem; }
.fault { color: #a11; font-size: .85rem; }
details { margin-top: .3rem; font-size: .8rem; }
table { border-collapse: collapse; }
td, th { padding: 1px 6px; border-bottom: 1px solid #eee; text-align: left; white-space: nowrap; }
tr.cut td { background: #fde8e8; }
.steps { overflow-x: auto; max-height: 60vh; overflow-y: auto; }
td:last-child { white-space: normal; min-width: 16em; }
.unchanged { font-size: .8rem; color: #666; margin: .2rem 0; }
#status { position: sticky; bottom: 0; background: #fffbe6; border-top: 1px solid #ddd; padding: .3rem .5rem; font-size: .85rem; min-height: 1.2em; }
@media (max-width: 600px) { :root { --cell: 40px; } body { padding: .5rem; } td, th { padding: 1px 3px; } }
</style>
</head>
<body>
<svg width="0" height="0" style="position:absolute" aria-hidden="true"><defs id="glyph-defs"></defs></svg>
<main id="page"></main>
<div id="status" role="status" aria-live="polite"></div>
<script type="application/json" id="inspector-data">)page";

// Closes the data block first, since the script reads that element as soon as it runs. The symbols
// are made before the rows that refer to them. Outlines have y pointing up and SVG has it down, so
// each path is flipped and the view starts at minus the ascender: with 800 and -200, a point at y
// 800 lands on -800, the top edge of a view 1000 high. Steps are shown 500 at a time, so 1200 of
// them take two clicks. data-ready is set last, so a script that throws on the way leaves it unset
// and its message in data-errors.
const char *const kPageScript = R"page(</script>
<script>
(function () {
  'use strict';
  var errors = [];
  window.addEventListener('error', function (e) {
    errors.push(String(e.message));
    document.body.setAttribute('data-errors', errors.join('\n'));
  });
  var started = performance.now();
  var data = JSON.parse(document.getElementById('inspector-data').textContent);
  var eager = location.search.indexOf('eager') >= 0;
  var DELETED = 65535;
  var svgNS = 'http://www.w3.org/2000/svg';
  var status = document.getElementById('status');

  function el(tag, className, text) {
    var e = document.createElement(tag);
    if (className) { e.className = className; }
    if (text !== undefined) { e.textContent = text; }
    return e;
  }
  function hex(value, digits) { return '0x' + (value >>> 0).toString(16).toUpperCase().padStart(digits, '0'); }

  // Each side's glyphs once, as symbols its cells use: the second side
  // draws with the first's glyphs when both are one font.
  var sides = data.sides.map(function (side, n) {
    var own = side.glyphs !== undefined;
    return {label: side.label, font: own ? side.font : data.sides[0].font, glyphs: own ? side.glyphs : data.sides[0].glyphs,
            prefix: own ? 'g' + n + '-' : 'g0-'};
  });
  var defs = document.getElementById('glyph-defs');
  data.sides.forEach(function (given, n) {
    if (given.glyphs === undefined) { return; }
    var side = sides[n];
    var extent = side.font.ascender - side.font.descender;
    Object.keys(side.glyphs).forEach(function (id) {
      var g = side.glyphs[id];
      var symbol = document.createElementNS(svgNS, 'symbol');
      symbol.id = side.prefix + id;
      symbol.setAttribute('viewBox', '0 ' + (-side.font.ascender) + ' ' + Math.max(g[1], 1) + ' ' + extent);
      var path = document.createElementNS(svgNS, 'path');
      path.setAttribute('d', g[2]);
      path.setAttribute('transform', 'scale(1,-1)');
      symbol.appendChild(path);
      defs.appendChild(symbol);
    });
  });
  function glyphName(side, id) {
    if (id === DELETED) { return 'deleted'; }
    var g = side.glyphs[id];
    return g ? g[0] : 'gid' + id;
  }

  function cell(side, id, cluster, mark) {
    var g = side.glyphs[id];
    var extent = side.font.ascender - side.font.descender;
    var c = el('div', 'g' + (mark ? ' m-' + mark : ''));
    c.tabIndex = 0;
    c.setAttribute('data-gid', id);
    c.setAttribute('data-cluster', cluster);
    if (mark) { c.setAttribute('data-mark', mark); }
    var about = glyphName(side, id) + ' (glyph ' + id + '), cluster ' + cluster + (mark ? ', ' + mark : '') +
      (g && g[3] ? ': ' + g[3] : '');
    c.title = about;
    c.setAttribute('aria-label', about);
    if (id !== DELETED && g && g[2]) {
      var svg = document.createElementNS(svgNS, 'svg');
      svg.setAttribute('viewBox', '0 0 ' + Math.max(g[1], 1) + ' ' + extent);
      svg.style.width = 'calc(var(--cell) * ' + (Math.max(g[1], extent / 8) / extent).toFixed(3) + ')';
      var use = document.createElementNS(svgNS, 'use');
      use.setAttribute('href', '#' + side.prefix + id);
      svg.appendChild(use);
      c.appendChild(svg);
    } else {
      c.appendChild(el('div', 'box'));
    }
    c.appendChild(el('span', '', glyphName(side, id)));
    return c;
  }
  function onCell(event) {
    var c = event.target.closest && event.target.closest('.g');
    if (c) { status.textContent = c.title; }
  }
  document.addEventListener('mouseover', onCell);
  document.addEventListener('focusin', onCell);

  // Rows are filled when they come into view, or at once when eager.
  var observer = eager || !window.IntersectionObserver ? null : new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      if (entry.isIntersecting) { fill(entry.target); observer.unobserve(entry.target); }
    });
  }, {rootMargin: '400px'});
  function fill(box) {
    if (box.filled) { return; }
    box.filled = true;
    var run = box.run;
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < run.glyphs.length; i += 1) {
      fragment.appendChild(cell(box.side, run.glyphs[i], run.clusters[i], box.marks[i]));
    }
    box.appendChild(fragment);
  }

  function stepWhat(side, step) {
    var what = [];
    if (step.pushed.length) { what.push('pushed ' + step.pushed.join(' ')); }
    if (step.popped.length) { what.push('popped ' + step.popped.join(' ')); }
    if (step.change) {
      what.push(step.change.removed + ' at ' + step.change.at + ' became ' +
        step.change.glyphs.map(function (g) { return glyphName(side, g); }).join(' '));
    }
    if (step.loopGuard) { what.push('loop guard: dontAdvance ignored'); }
    if (step.stopped) { what.push('stopped on a fault'); }
    if (step.dontAdvance) { what.push('stays'); }
    return what.join('; ');
  }
  var kStepPage = 500;
  function stepsFold(side, steps) {
    var fold = el('details');
    var cuts = steps.filter(function (s) { return s.loopGuard || s.stopped; }).length;
    fold.appendChild(el('summary', '', steps.length + (steps.length === 1 ? ' step' : ' steps') +
      (cuts ? ', ' + cuts + ' cut by a guard or a fault' : '')));
    var shown = 0;
    var table = null;
    function more() {
      var end = Math.min(steps.length, shown + kStepPage);
      for (; shown < end; shown += 1) {
        var s = steps[shown];
        var tr = el('tr', s.loopGuard || s.stopped ? 'cut' : '');
        [s.step, s.endOfText ? 'end' : s.position, s.endOfText ? '' : glyphName(side, s.glyph), s['class'],
         s.state + ' \u2192 ' + s.nextState, s.entry === null ? '-' : s.entry,
         hex(s.flags, 4) + (s.flagNames ? ' ' + s.flagNames : ''), stepWhat(side, s)]
          .forEach(function (v) { tr.appendChild(el('td', '', String(v))); });
        table.appendChild(tr);
      }
      if (shown < steps.length) {
        var button = el('button', '', 'show ' + Math.min(kStepPage, steps.length - shown) + ' more steps');
        button.addEventListener('click', function () { button.remove(); more(); });
        fold.appendChild(button);
      }
    }
    function open() {
      if (table) { return; }
      table = el('table');
      var head = el('tr');
      ['step', 'position', 'glyph', 'class', 'state', 'entry', 'flags', 'what it did']
        .forEach(function (h) { head.appendChild(el('th', '', h)); });
      table.appendChild(head);
      var scroller = el('div', 'steps');
      scroller.appendChild(table);
      fold.appendChild(scroller);
      more();
    }
    fold.addEventListener('toggle', open);
    if (eager) { fold.open = true; open(); }
    return fold;
  }

  function enabledBy(doc, s) {
    return (doc.features || []).filter(function (f) {
      return f.chain === s.chain && (f.enableFlags & s.flags) !== 0;
    }).map(function (f) {
      return (f.typeName || 'type ' + f.type) + ': ' + (f.settingName || 'setting ' + f.setting) +
        (f.openType ? ' (' + f.openType + ')' : '') + (f.onByDefault ? ', on by default' : '');
    });
  }

  function rowOf(side, section, label, detail, run, marks, kind) {
    var row = el('section', 'row');
    row.setAttribute('data-kind', kind);
    row.setAttribute('data-count', run.glyphs.length);
    var header = el('header');
    header.appendChild(el('b', '', label));
    if (detail) { header.appendChild(document.createTextNode(' ' + detail)); }
    row.appendChild(header);
    var box = el('div', 'glyphs');
    box.run = run;
    box.marks = marks;
    box.side = side;
    row.appendChild(box);
    section.appendChild(row);
    if (observer) { observer.observe(box); } else { fill(box); }
    return row;
  }

  // The subtable a fault names: the first "chain C, subtable S:" after
  // the source, not one a glyph name in the message happens to hold.
  function faultWhere(f) {
    var m = /: ((chain \d+, )?subtable( \d+)?):/.exec(f);
    return m ? m[1] : null;
  }

  // One side's rows of one run: before the table, after each subtable that
  // changed the run, and the output, marked with `outputMarks`.
  function renderDoc(section, side, doc, text, outputMarks) {
    var request = doc.request || {};
    var asked = (request.features || []).map(function (f) { return f.type + ':' + f.setting; })
      .concat((request.openTypeFeatures || []).map(function (f) { return (f.value ? '' : '-') + f.tag; }));
    section.appendChild(el('p', 'meta', 'direction ' + (request.direction || 'ltr') + ', features ' +
      (asked.length ? asked.join(',') : 'the defaults') + ', ' + doc.input.length + ' glyphs in'));
    if (text) { section.appendChild(el('div', 'text', text)); }
    var prev = {glyphs: doc.input, clusters: doc.inputClusters || doc.input.map(function (_, i) { return i; })};
    var table = "'" + (doc.table || 'morx') + "'"; // a font with 'mort' alone is shaped by it
    rowOf(side, section, 'before ' + table, '', prev, prev.glyphs.map(function () { return ''; }), 'input');
    var placed = {};
    (doc.subtables || []).forEach(function (s) {
      var where = s.chain < 0 ? 'subtable' : 'chain ' + s.chain + ', subtable ' + s.subtable;
      var label = where + ': ' + s.typeName;
      var faults = (doc.faults || []).filter(function (f) { return faultWhere(f) === where; });
      faults.forEach(function (f) { placed[f] = true; });
      if (s.outcome !== 'applied' || !s.run) {
        if (faults.length) {
          section.appendChild(el('div', 'unchanged', label + ': skipped, ' + (s.reason || s.outcome)));
          faults.forEach(function (f) { section.appendChild(el('div', 'fault', f)); });
          return;
        }
        // The subtables a run skips, one fold for each stretch of them.
        var last = section.lastChild;
        if (!last || !last.classList || !last.classList.contains('skipped')) {
          last = el('details', 'skipped unchanged');
          last.appendChild(el('summary'));
          last.count = 0;
          section.appendChild(last);
        }
        last.count += 1;
        last.firstChild.textContent = last.count + (last.count === 1 ? ' subtable skipped' : ' subtables skipped');
        last.appendChild(el('div', '', label + ': ' + (s.reason || s.outcome)));
        return;
      }
      var next = s.run;
      var same = next.glyphs.length === prev.glyphs.length && next.glyphs.every(function (g, i) {
        return g === prev.glyphs[i] && next.clusters[i] === prev.clusters[i];
      });
      var steps = s.trace && Array.isArray(s.trace.steps) ? s.trace.steps : null;
      var stepCount = steps ? steps.length : s.trace ? s.trace.stepCount : undefined;
      if (same && !faults.length) {
        section.appendChild(el('div', 'unchanged', label + ': no change' +
          (stepCount !== undefined ? ' (' + stepCount + (stepCount === 1 ? ' step)' : ' steps)') : '')));
        return;
      }
      var features = enabledBy(doc, s);
      var detail = 'coverage ' + hex(s.coverage, 8) + ', flags ' + hex(s.flags, 8) +
        (s.backward ? ', run backward' : '') + (features.length ? ', enabled by ' + features.join('; ') : '');
      var row = rowOf(side, section, label, detail, next, next.marks, s.typeName);
      faults.forEach(function (f) { row.appendChild(el('div', 'fault', f)); });
      if (steps) { row.appendChild(stepsFold(side, steps)); }
      prev = next;
    });
    var out = {glyphs: doc.output || [], clusters: doc.clusters || []};
    rowOf(side, section, 'after ' + table, doc.output ? out.glyphs.length + ' glyphs out' : 'no run', out,
      outputMarks || out.glyphs.map(function () { return ''; }), 'output');
    (doc.faults || []).concat(doc.warnings || []).forEach(function (f) {
      if (!placed[f]) { section.appendChild(el('div', 'fault', f)); }
    });
    (doc.notes || []).forEach(function (f) { section.appendChild(el('div', 'note', f)); });
  }

  // Where two outputs part, cluster by cluster: a cluster differs where
  // its glyphs differ (by name, so that two builds of a font compare
  // though their glyph ids differ) or where one side lacks it; all its
  // glyphs are marked.
  function differences(a, sideA, b, sideB) {
    function byCluster(run, side) {
      var clusters = {};
      run.glyphs.forEach(function (g, i) {
        var c = run.clusters[i];
        (clusters[c] = clusters[c] || []).push(glyphName(side, g));
      });
      return clusters;
    }
    var ca = byCluster(a, sideA), cb = byCluster(b, sideB);
    var differs = {};
    var count = 0;
    Object.keys(ca).concat(Object.keys(cb)).forEach(function (c) {
      if (differs[c] !== undefined) { return; }
      differs[c] = (ca[c] || []).join(' ') !== (cb[c] || []).join(' ');
      count += differs[c] ? 1 : 0;
    });
    function marks(run) { return run.clusters.map(function (c) { return differs[c] ? 'differs' : ''; }); }
    return {marks: [marks(a), marks(b)], count: count};
  }

  var page = document.getElementById('page');
  page.appendChild(el('h1', '', 'morx-subst: ' + sides[0].font.source +
    (sides.length > 1 ? ' \u2014 ' + sides[0].label + ' beside ' + sides[1].label : '')));
  var legend = el('p', 'legend');
  ['substituted', 'formed', 'deleted', 'inserted', 'moved'].concat(sides.length > 1 ? ['differs'] : [])
    .forEach(function (m) { legend.appendChild(el('span', 'm-' + m, m)); });
  page.appendChild(legend);

  data.runs.forEach(function (entry, n) {
    var section = el('article', 'run');
    section.setAttribute('data-run', n);
    if (data.runs.length > 1) { section.appendChild(el('h2', '', 'line ' + (n + 1))); }
    if (!entry.compare) {
      renderDoc(section, sides[0], entry.doc, entry.text, null);
    } else {
      var a = {glyphs: entry.doc.output || [], clusters: entry.doc.clusters || []};
      var b = {glyphs: entry.compare.output || [], clusters: entry.compare.clusters || []};
      var found = differences(a, sides[0], b, sides[1]);
      section.setAttribute('data-differs', found.count);
      section.appendChild(el('p', found.count ? 'fault' : 'meta', found.count ?
        found.count + (found.count === 1 ? ' cluster differs' : ' clusters differ') :
        'the two outputs are the same'));
      var columns = el('div', 'sides');
      [entry.doc, entry.compare].forEach(function (doc, k) {
        var column = el('div');
        column.setAttribute('data-side', k);
        column.appendChild(el('h3', '', sides[k].label));
        renderDoc(column, sides[k], doc, entry.text, found.marks[k]);
        columns.appendChild(column);
      });
      section.appendChild(columns);
    }
    page.appendChild(section);
  });
  // The script's own time, and the time since the page was asked for.
  document.body.setAttribute('data-rendered-ms', String(Math.round(performance.now() - started)));
  document.body.setAttribute('data-loaded-ms', String(Math.round(performance.now())));
  document.body.setAttribute('data-ready', 'true');
})();
</script>
</body>
</html>
)page";

// `text` as the content of an HTML element, or of a <script> block that
// holds JSON: no "</" can end the block early.
std::string htmlText(const std::string &text)
{
    // Copies in a single pass, so the ampersand of an entity just written is not escaped again:
    // A&B becomes A&amp;B and no more. Quotation marks go through as they are, so the result suits
    // the content of an element but not an attribute value.
    std::string out;
    // Going byte by byte does not harm UTF-8: the bytes of a longer sequence are all 0x80 or above
    // and match none of the cases.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string scriptJson(const std::string &json)
{
    std::string out;
    for (size_t i = 0; i < json.size(); i += 1) {
        if (json[i] == '<') {
            out += "\\u003c"; // inside JSON strings only: JSON has no '<' elsewhere
        } else {
            out += json[i];
        }
    }
    return out;
}

} // namespace

// With `other` null the page has one column, and `sameFont` and each run's compareDocument are not
// read. With `other` set, every run needs a compareDocument that is a JSON value, because it is
// pasted in without a check, just as `document` is. An empty `runs` gives an empty array, and the
// page then shows its heading and legend only.
std::string inspectorPage(const InspectorSide &side, const InspectorSide *other, bool sameFont,
                          const std::vector<InspectorRun> &runs)
{
    // Makes one element of the "sides" array. The label and font are written in every case, the
    // glyphs only on request: the script takes a side with no "glyphs" key to mean that it draws
    // with the first side's glyphs and font.
    const auto sideData = [](const InspectorSide &s, bool withGlyphs) {
        // The ascender and descender are printed as signed numbers, since a descender is mostly
        // below zero. The script subtracts them to get the height of each cell's view, 800 -
        // (-200) = 1000, and divides by it for the width, so they must not be equal.
        std::string data = "{\"label\": " + jsonString(s.label) + ", \"font\": {\"source\": " +
                           jsonString(s.font.source) +
                           formatText(", \"unitsPerEm\": %u, \"ascender\": %d, \"descender\": %d}",
                                      s.font.unitsPerEm, s.font.ascender, s.font.descender);
        // A side that has its own font but no drawn glyphs still gets an empty object. That
        // differs from leaving the key out: its cells then show gidN and an empty box, not the
        // glyphs of the other side.
        if (withGlyphs) {
            data += ",\n\"glyphs\": {";
            // The separator goes before each entry but the first, because JSON allows no comma
            // after the last one. Ids should not repeat, as JSON.parse keeps only the last of two
            // equal keys.
            for (size_t i = 0; i < s.glyphs.size(); i += 1) {
                const InspectorGlyph &g = s.glyphs[i];
                // The script reads this array by position: name, advance, path, fault as g[0] to
                // g[3]. A new value can go at the end, but a change of order must be made in the
                // script too. Glyph 36 named A, 600 wide and without a fault, is written as "36":
                // ["A", 600, its path, null]. The null keeps the fault out of the cell's tooltip,
                // and an empty path makes the cell draw a dashed box.
                data += formatText("%s\"%u\": [", i == 0 ? "" : ",\n", g.id) + jsonString(g.name) +
                        formatText(", %u, ", g.advance) + jsonString(g.path) + ", " +
                        (g.fault.empty() ? std::string("null") : jsonString(g.fault)) + "]";
            }
            data += "}";
        }
        return data + "}";
    };
    // This side is always written with its glyphs and always first, because the script falls back
    // on element 0 for a second side that has none.
    std::string data = "{\"sides\": [" + sideData(side, true);
    if (other != nullptr) {
        // When both sides share a font, the outlines are written once, and the script uses this
        // side's label but not its font entry. When they do not, the script puts g0- or g1- before
        // the symbol ids, so glyph 36 of one font does not take the place of glyph 36 of the
        // other.
        data += ",\n" + sideData(*other, !sameFont);
    }
    data += "],\n\"runs\": [";
    for (size_t i = 0; i < runs.size(); i += 1) {
        // The two documents go in as raw JSON. Passed through jsonString they would reach the
        // script as text, and its reads of fields such as doc.input would find nothing. The
        // "compare" key is written exactly when there is a second side, which the script relies
        // on: where it finds the key it uses sides[1] at once. It then compares the outputs
        // cluster by cluster, by glyph name, so f_i against f i in one cluster counts as one
        // difference.
        data += std::string(i == 0 ? "" : ",\n") + "{\"text\": " + jsonString(runs[i].text) +
                ", \"doc\": " + runs[i].document +
                (other != nullptr ? ", \"compare\": " + runs[i].compareDocument : std::string()) + "}";
    }
    // Closes the array and the outer object. The script parses the block as a whole, so one
    // malformed document stops the entire page and not just its own run.
    data += "]}";
    // The order of the parts is fixed, since each string begins inside an element that the one
    // before left open. The title is escaped as HTML and the data as script content, and the two
    // cannot be swapped. Escaping the data here, once it is all joined, also covers the pasted
    // documents, and it leaves their structure alone because '<' occurs in JSON only within
    // strings.
    return std::string(kPageHead) + htmlText(side.font.source) + kPageStyle + scriptJson(data) + kPageScript;
}

} // namespace zembri_48
